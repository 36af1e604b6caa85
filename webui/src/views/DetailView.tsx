import type { ViewProps } from './types';
import { ViewStub } from './ViewStub';

export function DetailView({ route }: ViewProps) {
  return <ViewStub headingKey="details" testId={`view-detail-${route.arg}`} />;
}
