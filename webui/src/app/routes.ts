// Which view each route shows, and how long it lives. Adding a view: write views/<Name>View.tsx
// and add its route here.

import type { ComponentType } from 'react';
import { ClassifyView } from '../views/ClassifyView';
import { DetailView } from '../views/DetailView';
import { DownloadsView } from '../views/DownloadsView';
import { FeaturedView } from '../views/FeaturedView';
import { GamepadView } from '../views/GamepadView';
import { MyGamesView } from '../views/MyGamesView';
import { PlaceholderView } from '../views/PlaceholderView';
import { RankingView } from '../views/RankingView';
import { SettingsView } from '../views/SettingsView';
import type { KeptViewProps, ViewProps } from '../views/types';
import { decodeArg, type Route } from './router';

export type RouteEntry =
  /** Built when its route is shown, destroyed when it is left. */
  | { life: 'visit'; view: ComponentType<ViewProps> }
  /** Built anew for every distinct route text (e.g. each game's detail route). */
  | { life: 'route'; view: ComponentType<ViewProps> }
  /** Built on its first visit, then kept mounted (hidden) so its state survives other routes. */
  | { life: 'kept'; view: ComponentType<KeptViewProps>; arg: (route: Route) => string };

export const routes: Record<string, RouteEntry> = {
  featured: { life: 'visit', view: FeaturedView },
  ranking: { life: 'kept', view: RankingView, arg: (r) => r.arg || 'popular' },
  classify: { life: 'kept', view: ClassifyView, arg: (r) => decodeArg(r.arg) },
  detail: { life: 'route', view: DetailView },
  mygame: { life: 'visit', view: MyGamesView },
  download: { life: 'visit', view: DownloadsView },
  gamepad: { life: 'visit', view: GamepadView },
  settings: { life: 'visit', view: SettingsView },
};

export const placeholderRoute: RouteEntry = { life: 'visit', view: PlaceholderView };

export function routeEntry(view: string): RouteEntry {
  return Object.prototype.hasOwnProperty.call(routes, view) ? routes[view] : placeholderRoute;
}
