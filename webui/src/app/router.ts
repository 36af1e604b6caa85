// Routes live in the location hash ("#/classify/mario"). Only the hash ever changes: the page
// never navigates its top frame away.

import { useSyncExternalStore } from 'react';
import { readStored, writeStored } from './storage';

export interface Route {
  /** The whole route text, e.g. "detail/42" ("featured" for an empty hash). */
  full: string;
  /** First segment: chooses the view. */
  view: string;
  /** Second segment (empty when missing): the view's argument, still URL-encoded. */
  arg: string;
}

/** The hash without its "#" and one optional "/"; empty means "featured". */
export function routeFromHash(hash: string): string {
  let route = hash.startsWith('#') ? hash.slice(1) : hash;
  if (route.startsWith('/')) route = route.slice(1);
  return route === '' ? 'featured' : route;
}

export function parseRoute(route: string): Route {
  const [view = '', arg = ''] = route.split('/');
  return { full: route, view, arg };
}

/** decodeURIComponent that shows a malformed text as it stands instead of failing. */
export function decodeArg(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

export function currentRoute(): Route {
  return parseRoute(routeFromHash(window.location.hash));
}

export function navigateTo(route: string): void {
  window.location.hash = `/${route}`;
}

const returnKey = 'lm.return.route';
let returnRoute: string = readStored('session', returnKey) || 'featured';

export function setReturnRoute(route: string): void {
  returnRoute = route || 'featured';
  writeStored('session', returnKey, returnRoute);
}

export function getReturnRoute(): string {
  return returnRoute;
}

export function goBack(): void {
  navigateTo(returnRoute || 'featured');
}

// One listener follows the hash: it tells the route being left to whoever keeps per-route state
// (the scroll memory reads the offset there, before the new view replaces the old one), then
// lets the components re-render.
const leaveHooks = new Set<(route: string) => void>();
const subscribers = new Set<() => void>();
let shown: Route | null = null;

function shownRoute(): Route {
  if (!shown) shown = currentRoute();
  return shown;
}

if (typeof window !== 'undefined') {
  window.addEventListener('hashchange', () => {
    const before = shownRoute();
    const next = currentRoute();
    if (next.full === before.full) return;
    leaveHooks.forEach((hook) => hook(before.full));
    shown = next;
    subscribers.forEach((notify) => notify());
  });
}

// Choosing the route shown again builds its view anew: each view has a count of such reloads,
// which the view host puts into the view's key.
const reloads = new Map<string, number>();
let reloadTotal = 0;

/** How often the view was reloaded in this page life (0 when never). */
export function reloadCount(view: string): number {
  return reloads.get(view) ?? 0;
}

/** Builds the view shown now anew, so that it asks for its data again (a failed view's retry). */
export function reloadRoute(): void {
  const now = shownRoute();
  reloads.set(now.view, ++reloadTotal);
  shown = { ...now };
  subscribers.forEach((notify) => notify());
}

/**
 * Goes to a route, as the side navigation and the native side ask: a route that is shown already
 * is reloaded instead (the hash would not change, and a view that failed would stay failed).
 */
export function showRoute(route: string): void {
  if (routeFromHash(route) === shownRoute().full) reloadRoute();
  else navigateTo(route);
}

/** Calls `hook` with the full text of every route that is being left; returns the remover. */
export function onRouteLeave(hook: (route: string) => void): () => void {
  leaveHooks.add(hook);
  return () => leaveHooks.delete(hook);
}

/** The current route; the calling component re-renders on every route change. */
export function useRoute(): Route {
  return useSyncExternalStore(
    (notify) => {
      subscribers.add(notify);
      return () => subscribers.delete(notify);
    },
    shownRoute,
  );
}
