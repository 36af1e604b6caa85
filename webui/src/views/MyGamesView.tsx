import type { ViewProps } from './types';
import { ViewStub } from './ViewStub';

export function MyGamesView(_props: ViewProps) {
  return <ViewStub headingKey="navMyGames" testId="view-mygame" />;
}
