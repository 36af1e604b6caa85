import { Icon } from '../components/Icon';
import { translate } from '../i18n/i18n';
import type { TextKey } from '../i18n/texts';

/** Heading, construction icon and the "being migrated" line: what a route shows until its view exists. */
export function ViewStub({ heading, testId, headingKey }: { heading?: string; headingKey?: TextKey; testId: string }) {
  return (
    <section className="placeholder-view" data-testid={testId}>
      <Icon name="construction" size={48} className="placeholder-icon" />
      <h1 className="headline-xl">{headingKey ? translate(headingKey) : heading}</h1>
      <p className="placeholder-text">{translate('pageMigrating')}</p>
    </section>
  );
}
