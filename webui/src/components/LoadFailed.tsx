import { reloadRoute } from '../app/router';
import { translate } from '../i18n/i18n';
import type { TextKey } from '../i18n/texts';
import { Icon } from './Icon';

/**
 * What a view shows when its answer failed: the failure text and a retry, which builds the view
 * shown anew (as choosing it again in the navigation does), so every request of it goes out again.
 */
export function LoadFailed({ text = 'loadFailedShort', testId }: { text?: TextKey; testId: string }) {
  return (
    <div className="empty-state" data-testid={testId}>
      <Icon name="info" size={40} className="empty-icon" />
      <p>{translate(text)}</p>
      <button type="button" className="outline-button" data-testid="load-retry" onClick={reloadRoute}>
        <Icon name="restart_alt" size={18} />
        {translate('retry')}
      </button>
    </div>
  );
}
