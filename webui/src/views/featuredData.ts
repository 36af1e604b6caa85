// The featured answer as the featured, ranking and banner views read it: its eight lists, the
// banners of the carousel, the map of every listed game by id, and the demo data shown when the
// page runs without the program.

import { productSite } from '../app/deployment';
import { resolveImageUrl } from '../bridge/format';
import { gameIdOf, recordsOf, textOf, type GameRecord } from './records';

export const sectionKeys = [
  'game_list_hot',
  'game_list_new',
  'game_list_recommend',
  'game_list_totalhot',
  'game_list_action',
  'game_list_fight',
  'game_list_shoot',
  'game_list_racing',
] as const;
export type SectionKey = (typeof sectionKeys)[number];
export type Sections = Record<SectionKey, GameRecord[]>;

/** The eight lists of a featured answer; a missing or malformed list is empty. */
export function sectionsOf(featured: Record<string, unknown> | null | undefined): Sections {
  const out = {} as Sections;
  for (const key of sectionKeys) out[key] = recordsOf(featured?.[key]);
  return out;
}

/** Every listed game that has an id, by its id as text; a later list wins over an earlier one. */
export function seedMap(sections: Sections): Map<string, GameRecord> {
  const map = new Map<string, GameRecord>();
  for (const key of sectionKeys) {
    for (const game of sections[key]) {
      const id = gameIdOf(game);
      if (id !== '') map.set(id, game);
    }
  }
  return map;
}

export interface Banner {
  /** Picture address ("" for none). */
  picture: string;
  gameId: number | null;
  /** 2: the banner opens `url` in the system's browser. */
  turnType: number;
  url: string | null;
}

const asId = (value: unknown): number | null => {
  if (value === null || value === undefined || value === '') return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
};

/** The banners of a carousel answer; without any, the first recommended game stands alone. */
export function bannersOf(carousel: Record<string, unknown> | null | undefined, imageBase: string, sections: Sections): Banner[] {
  const entries = Array.isArray(carousel?.data) ? (carousel?.data as unknown[]) : [];
  const banners: Banner[] = [];
  for (const raw of entries) {
    if (!raw || typeof raw !== 'object') continue;
    const entry = raw as Record<string, unknown>;
    const img = textOf(entry.img_url);
    if (img === '') continue;
    const url = typeof entry.turn_url === 'string' && entry.turn_url !== '' ? entry.turn_url : null;
    banners.push({ picture: resolveImageUrl(imageBase, img), gameId: asId(entry.game_id), turnType: Number(entry.turn_type) || 0, url });
  }
  if (banners.length === 0 && sections.game_list_recommend.length > 0) {
    const first = sections.game_list_recommend[0];
    banners.push({ picture: resolveImageUrl(imageBase, textOf(first.icon)), gameId: asId(first.gameid), turnType: 1, url: null });
  }
  return banners;
}

// ---------------------------------------------------------------------------------------------
// Demo data

const demoTable: Array<[SectionKey, string, string]> = [
  ['game_list_hot', '热门', 'PSP'],
  ['game_list_new', '新游', 'NDS'],
  ['game_list_recommend', '推荐', 'PS2'],
  ['game_list_totalhot', '总榜', 'GBA'],
  ['game_list_action', '动作', 'PSP'],
  ['game_list_fight', '格斗', 'MAME'],
  ['game_list_shoot', '射击', 'PS2'],
  ['game_list_racing', '赛车', 'PSP'],
];

const demoDescription = '重温那些改变了游戏历史的经典时刻。从初代的像素冒险到最新的高清巨作，完美复现每一帧感动。';

export function demoSections(): Sections {
  const out = {} as Sections;
  for (const [key, label, platform] of demoTable) {
    out[key] = Array.from({ length: 8 }, (_, i) => {
      const n = i + 1;
      return {
        gameid: String(n),
        gamename: `${label} ${n}`,
        orgname: `Mock Game ${n}`,
        description: demoDescription,
        icon: '',
        emulatorshortname: platform,
        categoryshortname: '动作',
        rating: String(3 + (n % 3)),
        downloads: `${(n % 9) + 1}.${n % 10}万`,
        size: `${100 + n}MB`,
      };
    });
  }
  return out;
}

/** A 1120 x 420 banner picture: a diagonal gradient with a centred caption. */
export function demoBannerPicture(caption: string, from: string, to: string): string {
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="1120" height="420" viewBox="0 0 1120 420">` +
    `<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">` +
    `<stop offset="0" stop-color="${from}"/><stop offset="1" stop-color="${to}"/></linearGradient></defs>` +
    `<rect width="1120" height="420" fill="url(#g)"/>` +
    `<text x="560" y="230" text-anchor="middle" font-family="sans-serif" font-weight="bold" font-size="72" ` +
    `fill="#ffffff" fill-opacity="0.85">${caption}</text></svg>`;
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}

export function demoBanners(): Banner[] {
  return [
    { picture: demoBannerPicture('BANNER 1', '#7c3aed', '#2563eb'), gameId: 1, turnType: 1, url: null },
    { picture: demoBannerPicture('BANNER 2', '#0891b2', '#059669'), gameId: 2, turnType: 1, url: null },
    { picture: demoBannerPicture('WEBSITE BANNER (no game)', '#475569', '#1e293b'), gameId: null, turnType: 2, url: productSite },
  ];
}

// ---------------------------------------------------------------------------------------------
// Details of banner games, asked once per page life

export const bannerDetails = new Map<string, GameRecord>();
