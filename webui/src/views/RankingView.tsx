import type { TextKey } from '../i18n/texts';
import type { KeptViewProps } from './types';
import { ViewStub } from './ViewStub';

const titles: Record<string, TextKey> = { popular: 'rankPopular', latest: 'rankLatest', classic: 'rankClassic' };

/** `arg` is the ranking type; a type the view does not know shows the popular list. */
export function RankingView({ arg }: KeptViewProps) {
  const type = titles[arg] ? arg : 'popular';
  return (
    <div data-type={type}>
      <ViewStub headingKey={titles[type]} testId="view-ranking" />
    </div>
  );
}
