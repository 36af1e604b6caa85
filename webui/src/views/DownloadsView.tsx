import type { ViewProps } from './types';
import { ViewStub } from './ViewStub';

export function DownloadsView(_props: ViewProps) {
  return <ViewStub headingKey="navDownloads" testId="view-download" />;
}
