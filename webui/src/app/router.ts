// Routes live in the location hash ("#/classify/mario"). Only the hash ever changes: the page
// never navigates its top frame away.

import { useEffect, useState } from 'react';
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

/** The current route; the calling component re-renders on every hash change. */
export function useRoute(): Route {
  const [route, setRoute] = useState(currentRoute);
  useEffect(() => {
    const onChange = () => setRoute(currentRoute());
    window.addEventListener('hashchange', onChange);
    return () => window.removeEventListener('hashchange', onChange);
  }, []);
  return route;
}
