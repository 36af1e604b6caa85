import type { Route } from '../app/router';

/** Props of a view built anew for each visit (or, for "detail", for each distinct route). */
export interface ViewProps {
  route: Route;
}

/** Props of a view that stays mounted once shown: its latest argument and whether it is shown. */
export interface KeptViewProps {
  arg: string;
  active: boolean;
}
