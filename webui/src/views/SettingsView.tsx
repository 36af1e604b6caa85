import type { ViewProps } from './types';
import { ViewStub } from './ViewStub';

export function SettingsView(_props: ViewProps) {
  return <ViewStub headingKey="navSettings" testId="view-settings" />;
}
