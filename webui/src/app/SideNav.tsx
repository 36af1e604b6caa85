import { useEffect, useState } from 'react';
import { fetchSettings } from '../bridge/client';
import { NavIcon } from '../components/Icon';
import type { NavIconName } from '../components/icons';
import { translate } from '../i18n/i18n';
import type { TextKey } from '../i18n/texts';
import logo from '../assets/logo.png';
import { showRoute, type Route } from './router';

interface NavItem {
  route: string;
  text: TextKey;
  icon: NavIconName;
}

const mainItems: NavItem[] = [
  { route: 'featured', text: 'navHome', icon: 'home' },
  { route: 'classify', text: 'navClassify', icon: 'categories' },
  { route: 'mygame', text: 'navMyGames', icon: 'mygames' },
  { route: 'download', text: 'navDownloads', icon: 'downloads' },
];
const bottomItems: NavItem[] = [
  { route: 'gamepad', text: 'navGamepadTest', icon: 'gamepad' },
  { route: 'settings', text: 'navSettings', icon: 'settings' },
];

function useAppVersion(): string {
  const [version, setVersion] = useState('—');
  useEffect(() => {
    let live = true;
    fetchSettings().then(
      (settings) => {
        const v = settings?.appVersion;
        if (live) setVersion(typeof v === 'string' && v !== '' ? v : typeof v === 'number' ? String(v) : '—');
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  return version;
}

export function SideNav({ route }: { route: Route }) {
  const version = useAppVersion();
  const item = (it: NavItem) => {
    const active = route.view === it.route;
    return (
      <button
        type="button"
        key={it.route}
        className={active ? 'nav-item active' : 'nav-item'}
        aria-current={active ? 'page' : undefined}
        data-route={it.route}
        onClick={() => showRoute(it.route)}
      >
        <NavIcon name={it.icon} />
        <span>{translate(it.text)}</span>
      </button>
    );
  };
  return (
    <aside className="side-nav" data-testid="side-nav">
      <div className="brand">
        <img className="brand-logo" src={logo} alt="" width={40} height={40} draggable={false} />
        <div className="brand-text">
          <div className="brand-name">{translate('appName')}</div>
          <div className="brand-version" data-testid="app-version">
            V {version}
          </div>
        </div>
      </div>
      <nav className="nav-main">{mainItems.map(item)}</nav>
      <div className="nav-bottom">{bottomItems.map(item)}</div>
    </aside>
  );
}
