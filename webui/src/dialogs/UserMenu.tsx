import { useEffect, useRef, useState } from 'react';
import avatar from '../assets/avatar.png';
import { openExternal } from '../bridge/client';
import { helpUrl } from '../app/deployment';
import { navigateTo } from '../app/router';
import { Icon } from '../components/Icon';
import type { IconName } from '../components/icons';
import { translate } from '../i18n/i18n';
import type { TextKey } from '../i18n/texts';
import { AboutOverlay, BuyGamepadOverlay, ContactOverlay, FeedbackOverlay } from './MenuDialogs';
import '../styles/dialogs.css';

type MenuDialog = 'buy' | 'feedback' | 'contact' | 'about';

const entries: Array<{ text: TextKey; icon: IconName; id: string; act: (open: (d: MenuDialog) => void) => void }> = [
  { text: 'navSettings', icon: 'settings', id: 'settings', act: () => navigateTo('settings') },
  { text: 'menuBuyGamepad', icon: 'sports_esports', id: 'buy', act: (open) => open('buy') },
  { text: 'menuFeedback', icon: 'support_agent', id: 'feedback', act: (open) => open('feedback') },
  { text: 'menuContactUs', icon: 'devices', id: 'contact', act: (open) => open('contact') },
  { text: 'menuAbout', icon: 'shield', id: 'about', act: (open) => open('about') },
  { text: 'menuHelp', icon: 'open_in_new', id: 'help', act: () => openExternal(helpUrl) },
];

const dialogs = { buy: BuyGamepadOverlay, feedback: FeedbackOverlay, contact: ContactOverlay, about: AboutOverlay };

/**
 * The avatar button of the title bar and its menu. It never starts a window drag (the whole menu,
 * its dialogs included, sits in a "no-drag" element). At most one of its dialogs is open.
 */
export function UserMenu() {
  const [open, setOpen] = useState(false);
  const [dialog, setDialog] = useState<MenuDialog | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLUListElement>(null);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      const target = e.target as Node;
      if (button.current?.contains(target) || list.current?.contains(target)) return;
      setOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [open]);

  const Dialog = dialog ? dialogs[dialog] : null;
  return (
    <div className="user-menu no-drag">
      <button
        type="button"
        ref={button}
        className="avatar-button"
        title={translate('userCenter')}
        aria-label={translate('userCenter')}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <img src={avatar} alt="" width={32} height={32} draggable={false} />
      </button>
      {open ? (
        <ul className="user-menu-list" role="menu" ref={list} data-testid="user-menu">
          {entries.map((e) => (
            <li key={e.id}>
              <button
                type="button"
                role="menuitem"
                className="user-menu-item"
                data-entry={e.id}
                onClick={() => {
                  setOpen(false);
                  e.act(setDialog);
                }}
              >
                <Icon name={e.icon} size={20} />
                {translate(e.text)}
              </button>
            </li>
          ))}
        </ul>
      ) : null}
      {Dialog ? <Dialog onClose={() => setDialog(null)} /> : null}
    </div>
  );
}
