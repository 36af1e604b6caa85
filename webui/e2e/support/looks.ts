// Pictures of a view for review: each view's browser tests open it in both themes and both
// languages and write <name>-<theme>-<lang>.png to the screenshot folder.
import { entered, screenshotPath, type PageUnderTest, type StandInOptions } from './harness';

export const looks = [
  ['dark', 'zh'],
  ['dark', 'en'],
  ['light', 'zh'],
  ['light', 'en'],
] as const;

export type Look = (typeof looks)[number];

/** Stand-in options for a look, on top of the given ones. */
export function lookBridge([theme, lang]: Look, options: StandInOptions = {}): StandInOptions {
  return { ...options, properties: { ...(options.properties ?? {}), theme, lang: lang === 'en' ? 2 : 1 } };
}

/** Lets timers and the entry animations (browser time) finish, then writes the picture. */
export async function snap(p: PageUnderTest, name: string, [theme, lang]: Look): Promise<void> {
  await p.tick(300);
  await entered(p);
  await p.page.screenshot({ path: screenshotPath(`${name}-${theme}-${lang}.png`) });
}
