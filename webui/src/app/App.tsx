import { useEffect, useLayoutEffect, useRef } from 'react';
import { onSignal, openExternal } from '../bridge/client';
import { pageOverlays } from '../dialogs/overlays';
import { translate, useLanguage } from '../i18n/i18n';
import { useTheme } from '../theme/theme';
import { NoticeBar, useNotice } from './NoticeBar';
import { onRouteLeave, reloadCount, showRoute, useRoute, type Route } from './router';
import { routeEntry, routes } from './routes';
import { recallScroll, rememberScroll, restoreScroll } from './scroll';
import { SideNav } from './SideNav';
import { TitleBar } from './TitleBar';

/** The views of the current route, with the kept views mounted (hidden while another route shows). */
function ViewHost({ route }: { route: Route }) {
  // Latest argument of each kept view that has been shown; a kept view stays in this map for good.
  const kept = useRef(new Map<string, string>());
  const entry = routeEntry(route.view);
  if (entry.life === 'kept') kept.current.set(route.view, entry.arg(route));
  // A reload (the view chosen again, a failed view's retry) changes the key: the view is built anew.
  const load = reloadCount(route.view);

  return (
    <>
      {[...kept.current].map(([view, arg]) => {
        const e = routes[view];
        if (e.life !== 'kept') return null;
        const active = route.view === view;
        const View = e.view;
        return (
          <div key={`kept:${view}:${reloadCount(view)}`} className="view-slot" hidden={!active} aria-hidden={active ? undefined : true}>
            <View arg={arg} active={active} />
          </div>
        );
      })}
      {entry.life !== 'kept' ? (
        <div key={`${entry.life === 'route' ? `route:${route.full}` : `visit:${route.view}`}:${load}`} className="view-slot">
          <entry.view route={route} />
        </div>
      ) : null}
    </>
  );
}

/**
 * Remembers the content area's offset per route and restores it after a change, as soon as the new
 * view's content is tall enough for it (see restoreScroll). The offset is read when the hash
 * changes, before the new route's view replaces the old one.
 */
function useScrollMemory(content: React.RefObject<HTMLElement | null>, route: string) {
  const shown = useRef(route);
  // The offset still being restored: a route left before its content arrived keeps it.
  const pending = useRef<number | null>(null);
  useEffect(
    () =>
      onRouteLeave((left) => {
        const el = content.current;
        if (el) rememberScroll(left, pending.current ?? el.scrollTop);
      }),
    [content],
  );
  useLayoutEffect(() => {
    if (shown.current === route) return;
    shown.current = route;
    const el = content.current;
    if (!el) return;
    const target = recallScroll(route);
    pending.current = target;
    const stop = restoreScroll(el, target, () => (pending.current = null));
    return () => {
      stop();
      pending.current = null;
    };
  }, [content, route]);
}

export function App() {
  const route = useRoute();
  useLanguage();
  useTheme();
  const [notice, showNotice] = useNotice();
  const content = useRef<HTMLElement>(null);
  useScrollMemory(content, route.full);

  useEffect(() => {
    const offs = [
      onSignal('navigate', (r) => showRoute(typeof r === 'string' ? r : '')),
      onSignal('failed', (message) =>
        showNotice('error', typeof message === 'string' && message !== '' ? message : translate('operationFailedRetry')),
      ),
      onSignal('downloadStarted', () => showNotice('ok', translate('addedToDownloadQueue'))),
    ];
    return () => offs.forEach((off) => off());
  }, [showNotice]);

  // The top frame never leaves the page: a link to anything but a route goes, when it is an
  // absolute web address, to the system's browser, and nowhere otherwise.
  useEffect(() => {
    const onClick = (e: MouseEvent) => {
      const link = (e.target as Element | null)?.closest?.('a[href]');
      if (!link) return;
      const href = link.getAttribute('href') ?? '';
      if (href.startsWith('#')) return;
      e.preventDefault();
      openExternal(href);
    };
    document.addEventListener('click', onClick, true);
    return () => document.removeEventListener('click', onClick, true);
  }, []);

  return (
    <div className="app">
      <SideNav route={route} />
      <div className="main-column">
        <TitleBar route={route} />
        <main className="content" ref={content} data-testid="content">
          <ViewHost route={route} />
        </main>
      </div>
      {pageOverlays.map((Overlay, i) => (
        <Overlay key={i} />
      ))}
      <NoticeBar notice={notice} />
    </div>
  );
}
