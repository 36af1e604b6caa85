// One portal game: the hero band with the action that fits the game's state (launch, follow the
// download, or get it), screenshots, description, technical details and rating.

import { useEffect, useState } from 'react';
import { fetchDownloads, fetchGameInfo, fire, onSignal } from '../bridge/client';
import { cssUrl, formatMegabytes, resolveImageUrl } from '../bridge/format';
import { useImageBase, useInstalledGameIds } from '../bridge/hooks';
import { goBack, navigateTo } from '../app/router';
import { BusyIndicator } from '../components/BusyIndicator';
import { LoadFailed } from '../components/LoadFailed';
import { Icon } from '../components/Icon';
import { PictureBox } from '../components/PictureBox';
import type { IconName } from '../components/icons';
import { translate } from '../i18n/i18n';
import type { TextKey } from '../i18n/texts';
import { ratingValue, textOf, type GameRecord } from './records';
import { ScreenshotViewer } from './ScreenshotViewer';
import type { ViewProps } from './types';
import '../styles/catalogue.css';
import '../styles/detail.css';

/** After `downloadStarted` the download list is read again this much later. */
export const recheckMs = 500;

/** True when the list holds a game task for the game that has neither finished (7) nor been removed (9). */
export function isDownloading(list: unknown[], gameId: number): boolean {
  return list.some((entry) => {
    const task = entry as { type?: unknown; tid?: unknown; status?: unknown } | null;
    if (!task || typeof task !== 'object') return false;
    const status = Number(task.status);
    return Number(task.type) === 1 && Number(task.tid) === gameId && status !== 9 && status !== 7;
  });
}

const languageNames: Record<string, TextKey> = { '1': 'langSimplifiedChinese', '2': 'langEnglish', '3': 'langTraditionalChinese' };

export function languageText(value: unknown): string {
  const text = textOf(value).trim();
  if (text === '' || text === '0') return '—';
  return languageNames[text] ? translate(languageNames[text]) : text;
}

/** Whether the size is worth naming on the get button (missing, empty and the number 0 are not). */
const hasSize = (size: unknown) => !(size === undefined || size === null || size === '' || size === 0);

function GameAction({ id, game, installed, downloading }: { id: number; game: GameRecord; installed: boolean; downloading: boolean }) {
  if (installed) {
    return (
      <button type="button" className="hero-action" data-testid="detail-action" data-action="launch" onClick={() => fire('launchGame', id)}>
        <Icon name="play_arrow" size={22} filled />
        {translate('launchGame')}
      </button>
    );
  }
  if (downloading) {
    return (
      <button type="button" className="hero-action busy-action" data-testid="detail-action" data-action="downloading" onClick={() => navigateTo('download')}>
        <Icon name="hourglass_top" size={22} />
        {translate('downloadingInList')}
      </button>
    );
  }
  return (
    <button type="button" className="hero-action" data-testid="detail-action" data-action="get" onClick={() => fire('requestDownload', id)}>
      <Icon name="download" size={22} />
      {hasSize(game.size) ? translate('getGameWithSize', { size: formatMegabytes(game.size) }) : translate('getGame')}
    </button>
  );
}

function TechRow({ icon, label, value }: { icon: IconName; label: TextKey; value: string }) {
  return (
    <div className="tech-row">
      <span className="tech-icon">
        <Icon name={icon} size={20} />
      </span>
      <span className="tech-label">{translate(label)}</span>
      <span className="tech-value selectable">{value}</span>
    </div>
  );
}

export function DetailView({ route }: ViewProps) {
  const idText = route.arg;
  const id = Number(idText);
  const imageBase = useImageBase();
  const installedIds = useInstalledGameIds();
  const [game, setGame] = useState<GameRecord | null>(null);
  const [failed, setFailed] = useState(false);
  const [downloading, setDownloading] = useState(false);
  const [viewing, setViewing] = useState<number | null>(null);

  useEffect(() => {
    let live = true;
    setGame(null);
    setFailed(false);
    setDownloading(false);
    fetchGameInfo(id).then(
      (g) => live && setGame(g),
      () => live && setFailed(true),
    );
    return () => {
      live = false;
    };
  }, [id]);

  // Whether a download of this game is under way; a list that cannot be read changes nothing.
  useEffect(() => {
    let live = true;
    let recheck: ReturnType<typeof setTimeout> | undefined;
    const readList = () =>
      fetchDownloads().then(
        (list) => live && setDownloading(isDownloading(list, id)),
        () => undefined,
      );
    readList();
    const offs = [
      onSignal('downloadsChanged', readList),
      onSignal('downloadStarted', (startedId) => {
        if (Number(startedId) !== id) return;
        setDownloading(true);
        if (recheck !== undefined) clearTimeout(recheck);
        recheck = setTimeout(() => {
          recheck = undefined;
          readList();
        }, recheckMs);
      }),
    ];
    return () => {
      live = false;
      if (recheck !== undefined) clearTimeout(recheck);
      offs.forEach((off) => off());
    };
  }, [id]);

  if (failed || !game) {
    return (
      <section data-testid={`view-detail-${idText}`}>
        {failed ? <LoadFailed text="loadFailed" testId="detail-failed" /> : <BusyIndicator text={translate('loading')} />}
      </section>
    );
  }

  const screens = (Array.isArray(game.allscreens) ? game.allscreens : [])
    .map((p) => resolveImageUrl(imageBase, textOf(p)))
    .filter((p) => p !== '');
  const cover = resolveImageUrl(imageBase, textOf(game.icon));
  const backdrop = resolveImageUrl(imageBase, textOf(game.topicon)) || cover;
  const rating = ratingValue(game.rating);
  const subtitle = [game.orgname, game.fbnname].map(textOf).find((t) => t.trim() !== '') ?? '';
  const description = textOf(game.description);
  const platform = textOf(game.emulatorshortname);
  const category = textOf(game.categoryshortname);
  const dash = (v: unknown) => textOf(v).trim() || '—';

  return (
    <section className="detail" data-testid={`view-detail-${idText}`}>
      <div className="hero">
        <div className="hero-backdrop" style={backdrop ? { backgroundImage: cssUrl(backdrop) } : undefined} />
        <div className="hero-shade" />
        <button type="button" className="back-button on-hero" onClick={goBack}>
          <Icon name="arrow_back" size={20} />
          {translate('back')}
        </button>
        <div className="hero-content">
          <div className="hero-cover" style={cover ? { backgroundImage: cssUrl(cover) } : undefined} />
          <div className="hero-info">
            <div className="hero-badges">
              {platform ? <span className="hero-badge">{platform}</span> : null}
              {category ? <span className="hero-badge">{category}</span> : null}
              {rating > 0 ? (
                <span className="hero-badge rating">
                  <Icon name="star" size={14} filled className="star-icon" />
                  {rating.toFixed(1)}
                </span>
              ) : null}
            </div>
            <h1 className="hero-title selectable" title={textOf(game.gamename)}>
              {textOf(game.gamename)}
            </h1>
            {subtitle ? <p className="hero-subtitle selectable">{subtitle}</p> : null}
            <GameAction id={id} game={game} installed={installedIds.has(id)} downloading={downloading} />
          </div>
        </div>
      </div>

      <div className="detail-body">
        <div className="detail-main">
          {screens.length > 0 ? (
            <div className="detail-block">
              <h2 className="headline-md">{translate('screenshots')}</h2>
              <div className="shot-strip" data-testid="shot-strip">
                {screens.map((src, i) => (
                  <button type="button" key={i} className="shot-tile" data-testid="shot-tile" onClick={() => setViewing(i)}>
                    <PictureBox src={src} className="shot-picture" />
                    <span className="shot-zoom">
                      <Icon name="zoom_in" size={28} />
                    </span>
                  </button>
                ))}
              </div>
            </div>
          ) : null}
          {description !== '' ? (
            <div className="detail-block">
              <h2 className="headline-md">{translate('description')}</h2>
              <p className="description selectable">{description}</p>
            </div>
          ) : null}
        </div>
        <aside className="detail-side">
          <div className="side-card" data-testid="tech-details">
            <h3 className="side-title">{translate('techDetails')}</h3>
            <TechRow icon="hard_drive" label="fileSize" value={formatMegabytes(game.size)} />
            <TechRow icon="translate" label="language" value={languageText(game.language)} />
            <TechRow icon="schedule" label="updatedAt" value={dash(game.updatedtime)} />
            <TechRow icon="person" label="developerUploader" value={dash(game.username)} />
            <TechRow icon="memory" label="emulatorCore" value={textOf(game.emucore).trim() || platform || '—'} />
          </div>
          {rating > 0 ? (
            <div className="side-card rating-card" data-testid="rating-card">
              <h3 className="side-title">{translate('playerRating')}</h3>
              <div className="rating-big">{rating.toFixed(1)}</div>
              <div className="rating-stars">
                {[1, 2, 3, 4, 5].map((n) => (
                  <Icon key={n} name="star" size={20} filled={n <= Math.round(rating)} className={n <= Math.round(rating) ? 'star-icon' : 'star-off'} />
                ))}
              </div>
            </div>
          ) : null}
        </aside>
      </div>

      {viewing !== null ? <ScreenshotViewer pictures={screens} index={viewing} onIndex={setViewing} onClose={() => setViewing(null)} /> : null}
    </section>
  );
}
