import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { callForResult, connectedBridge, fire, onSignal } from '../bridge/client';
import { Icon } from '../components/Icon';
import { translate } from '../i18n/i18n';
import { togglePageTheme, useTheme } from '../theme/theme';
import { UserMenu } from '../dialogs/UserMenu';
import { navigateTo, type Route } from './router';

/** Two accepted presses closer than this toggle maximisation instead of starting a second drag. */
const doublePressMs = 400;
const searchRoutes = new Set(['featured', 'classify', 'ranking', 'detail']);

function useMaximized(): boolean {
  const [maximized, setMaximized] = useState(false);
  useEffect(() => {
    let live = true;
    callForResult('isMaximized').then(
      (m) => live && setMaximized(m === true),
      () => undefined,
    );
    const off = onSignal('maximizedChanged', (m) => setMaximized(m === true));
    return () => {
      live = false;
      off();
    };
  }, []);
  return maximized;
}

// Stays mounted on every route (rendering nothing where it does not belong), so it keeps its text.
function SearchBox({ visible }: { visible: boolean }) {
  const [text, setText] = useState('');
  if (!visible) return null;
  return (
    <div className="search-box no-drag">
      <Icon name="search" size={20} />
      <input
        type="text"
        value={text}
        placeholder={translate('searchPlaceholder')}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key !== 'Enter') return;
          const wanted = text.trim();
          if (wanted !== '') navigateTo(`classify/${encodeURIComponent(wanted)}`);
        }}
      />
      {text !== '' ? (
        <button type="button" className="search-clear" title={translate('clearSearch')} aria-label={translate('clearSearch')} onClick={() => setText('')}>
          <Icon name="close" size={16} />
        </button>
      ) : null}
    </div>
  );
}

function ThemeToggle() {
  const theme = useTheme();
  const dark = theme === 'dark';
  return (
    <button
      type="button"
      className="round-button theme-toggle"
      title={translate(dark ? 'switchToLightMode' : 'switchToDarkMode')}
      aria-label={translate('toggleTheme')}
      onClick={togglePageTheme}
    >
      <Icon name={dark ? 'sun' : 'moon'} size={20} />
    </button>
  );
}

export function TitleBar({ route }: { route: Route }) {
  const maximized = useMaximized();
  const lastPress = useRef<number | null>(null);

  const onMouseDown = (e: MouseEvent<HTMLElement>) => {
    if (e.button !== 0) return;
    const target = e.target as Element;
    if (target.closest('button, input, textarea, select, a, .no-drag, [data-no-drag]')) return;
    const bridge = connectedBridge();
    if (!bridge) return;
    const now = Date.now();
    if (lastPress.current !== null && now - lastPress.current < doublePressMs) {
      lastPress.current = null;
      bridge.toggleMaximizeWindow();
    } else {
      lastPress.current = now;
      bridge.startWindowDrag();
    }
  };

  return (
    <header className="title-bar" data-testid="title-bar" onMouseDown={onMouseDown}>
      <div className="title-left">
        <SearchBox visible={searchRoutes.has(route.view)} />
      </div>
      <div className="title-right">
        <ThemeToggle />
        <UserMenu />
        <div className="window-buttons">
          <button type="button" className="window-button" data-testid="minimize" onClick={() => fire('minimizeWindow')}>
            <Icon name="minimize" size={18} />
          </button>
          <button
            type="button"
            className="window-button"
            data-testid="maximize"
            title={translate(maximized ? 'restoreWindow' : 'maximizeWindow')}
            onClick={() => fire('toggleMaximizeWindow')}
          >
            <Icon name={maximized ? 'restore' : 'maximize'} size={16} />
          </button>
          <button type="button" className="window-button close" data-testid="close" onClick={() => fire('closeWindow')}>
            <Icon name="close" size={18} />
          </button>
        </div>
      </div>
    </header>
  );
}
