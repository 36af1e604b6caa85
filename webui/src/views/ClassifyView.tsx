import type { KeptViewProps } from './types';
import { ViewStub } from './ViewStub';

/** `arg` is the decoded search keyword ("" for the plain category view). */
export function ClassifyView({ arg }: KeptViewProps) {
  return (
    <div data-keyword={arg}>
      <ViewStub headingKey={arg ? 'searchResults' : 'gameCategories'} testId="view-classify" />
    </div>
  );
}
