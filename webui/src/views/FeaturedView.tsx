import type { ViewProps } from './types';
import { ViewStub } from './ViewStub';

export function FeaturedView(_props: ViewProps) {
  return <ViewStub headingKey="navHome" testId="view-featured" />;
}
