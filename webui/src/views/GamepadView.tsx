import type { ViewProps } from './types';
import { ViewStub } from './ViewStub';

export function GamepadView(_props: ViewProps) {
  return <ViewStub headingKey="navGamepadTest" testId="view-gamepad" />;
}
