import { decodeArg } from '../app/router';
import type { ViewProps } from './types';
import { ViewStub } from './ViewStub';

/** Any route the page does not know: its first segment as the heading, always as plain text. */
export function PlaceholderView({ route }: ViewProps) {
  return <ViewStub heading={decodeArg(route.view)} testId="view-placeholder" />;
}
