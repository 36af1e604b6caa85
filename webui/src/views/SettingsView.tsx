import { useEffect, useRef, useState, type ReactNode } from 'react';
import { fetchSettings, fire } from '../bridge/client';
import { useSignal } from '../bridge/hooks';
import { publisherName } from '../app/deployment';
import { BusyIndicator } from '../components/BusyIndicator';
import { Icon } from '../components/Icon';
import type { IconName } from '../components/icons';
import { Switch } from '../components/Switch';
import { translate } from '../i18n/i18n';
import type { TextKey } from '../i18n/texts';
import { choosePageTheme, useTheme } from '../theme/theme';
import '../styles/controls.css';
import '../styles/settings.css';
import { EmulatorTab, ModuleTab } from './settings/InstallTabs';
import {
  builtInSettings,
  shownVersion,
  toPageSettings,
  type BoolSettingKey,
  type PageSettings,
} from './settings/settingsModel';
import type { ViewProps } from './types';

/** The settings are read again this long after the game folder chooser was asked for. */
export const romPathRereadMs = 300;

type SettingsTab = 'general' | 'core' | 'module' | 'about';

const tabs: Array<{ tab: SettingsTab; text: TextKey; icon: IconName }> = [
  { tab: 'general', text: 'tabGeneral', icon: 'tune' },
  { tab: 'core', text: 'tabEmulatorCore', icon: 'memory' },
  { tab: 'module', text: 'tabModules', icon: 'extension' },
  { tab: 'about', text: 'tabAbout', icon: 'info' },
];

const languages: Array<{ value: number; text: TextKey }> = [
  { value: 0, text: 'langFollowSystem' },
  { value: 1, text: 'langSimplifiedChinese' },
  { value: 2, text: 'langEnglish' },
];

const switches: Array<{ key: BoolSettingKey; title: TextKey; desc: TextKey }> = [
  { key: 'startup', title: 'startupOnBoot', desc: 'startupOnBootDesc' },
  { key: 'isTray', title: 'minimizeToTray', desc: 'minimizeToTrayDesc' },
  { key: 'checkUpdate', title: 'checkUpdatesOnLaunch', desc: 'checkUpdatesOnLaunchDesc' },
];

function Section({ title, children }: { title: TextKey; children: ReactNode }) {
  return (
    <section className="settings-section">
      <h2 className="settings-section-title">
        <span className="settings-section-bar" />
        {translate(title)}
      </h2>
      <div className="settings-list">{children}</div>
    </section>
  );
}

function Row({ title, desc, testId, children }: { title: TextKey; desc?: TextKey; testId?: string; children: ReactNode }) {
  return (
    <div className="settings-row" data-testid={testId}>
      <div className="settings-row-text">
        <div className="settings-row-title">{translate(title)}</div>
        {desc ? <div className="settings-row-desc">{translate(desc)}</div> : null}
      </div>
      <div className="settings-row-side">{children}</div>
    </div>
  );
}

interface GeneralProps {
  settings: PageSettings;
  change: (next: Partial<PageSettings>) => void;
  chooseRomPath: () => void;
}

function GeneralTab({ settings, change, chooseRomPath }: GeneralProps) {
  const theme = useTheme();
  const chooseLanguage = (value: number) => {
    if (value === settings.nextLang) return;
    if (!window.confirm(translate('langChangeConfirm'))) return;
    change({ nextLang: value });
    fire('setSettingInt', 'nextLang', value);
  };
  return (
    <div data-testid="tab-general">
      <Section title="sectionAppearance">
        <Row title="themeMode" desc="themeModeDesc" testId="theme-row">
          <div className="choice-group" role="group">
            {(['dark', 'light'] as const).map((t) => (
              <button
                type="button"
                key={t}
                data-theme-choice={t}
                aria-pressed={theme === t}
                className={theme === t ? 'choice chosen' : 'choice'}
                onClick={() => choosePageTheme(t)}
              >
                <Icon name={t === 'dark' ? 'moon' : 'sun'} size={16} />
                {translate(t === 'dark' ? 'themeDark' : 'themeLight')}
              </button>
            ))}
          </div>
        </Row>
        <Row title="uiLanguage" desc="uiLanguageDesc" testId="language-row">
          <div className="choice-group" role="group">
            {languages.map((l) => (
              <button
                type="button"
                key={l.value}
                data-lang-choice={l.value}
                aria-pressed={settings.nextLang === l.value}
                className={settings.nextLang === l.value ? 'choice chosen' : 'choice'}
                onClick={() => chooseLanguage(l.value)}
              >
                {translate(l.text)}
              </button>
            ))}
          </div>
        </Row>
      </Section>
      <Section title="sectionStartupUi">
        {switches.map((s) => (
          <Row key={s.key} title={s.title} desc={s.desc} testId={`switch-${s.key}`}>
            <Switch
              checked={settings[s.key]}
              label={translate(s.title)}
              onChange={(on) => {
                change({ [s.key]: on });
                fire('setSettingBool', s.key, on);
              }}
            />
          </Row>
        ))}
      </Section>
      <Section title="sectionPaths">
        <div className="settings-row column">
          <div className="settings-row-title">{translate('defaultRomPath')}</div>
          <div className="path-line">
            <div className="path-box selectable mono" data-testid="rom-path" title={settings.romPath}>
              <Icon name="folder" size={18} />
              <span className="one-line">{settings.romPath !== '' ? settings.romPath : translate('pathNotSet')}</span>
            </div>
            <button type="button" className="action-button tonal" data-testid="change-rom-path" onClick={chooseRomPath}>
              {translate('change')}
            </button>
          </div>
        </div>
      </Section>
    </div>
  );
}

function AboutTab({ settings }: { settings: PageSettings }) {
  const version = shownVersion(settings);
  return (
    <div className="settings-list" data-testid="tab-about">
      <div className="about-card">
        <span className="about-mark">
          <Icon name="sports_esports" size={36} />
        </span>
        <div>
          <div className="headline-md">{translate('appName')}</div>
          <div className="settings-row-desc" data-testid="about-version">
            {translate('versionLabel', { version })}
          </div>
          <div className="settings-row-desc">{publisherName}</div>
        </div>
      </div>
      <div className="settings-row">
        <span className="settings-row-icon">
          <Icon name="rocket_launch" size={22} />
        </span>
        <div className="settings-row-text">
          <div className="settings-row-title">{translate('checkUpdateNow')}</div>
          <div className="settings-row-desc">
            {`${translate('currentVersion')} V${version} · ${translate('checkUpdateNowDesc')}`}
          </div>
        </div>
        <button type="button" className="action-button filled small" data-testid="check-update" onClick={() => fire('checkForUpdate', true)}>
          {translate('checkUpdateNow')}
        </button>
      </div>
    </div>
  );
}

export function SettingsView(_props: ViewProps) {
  const [tab, setTab] = useState<SettingsTab>('general');
  const [settings, setSettings] = useState<PageSettings | null>(null);
  // The copy as last rendered, so quick successive toggles each flip the latest value.
  const current = useRef<PageSettings | null>(null);
  current.current = settings;

  const take = (next: PageSettings) => {
    current.current = next;
    setSettings(next);
  };

  useEffect(() => {
    let live = true;
    fetchSettings().then(
      (s) => live && take(toPageSettings(s)),
      () => live && current.current === null && take(builtInSettings),
    );
    return () => {
      live = false;
    };
  }, []);

  // The folder chooser answers with the new settings when the user picks a folder, however long
  // that takes, so every settings answer while the view is shown becomes the copy.
  useSignal('settingsLoaded', (json) => {
    try {
      const parsed: unknown = JSON.parse(json);
      if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) take(toPageSettings(parsed));
    } catch {
      /* an answer that does not parse changes nothing */
    }
  });

  const reread = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (reread.current) clearTimeout(reread.current);
    },
    [],
  );

  const change = (patch: Partial<PageSettings>) => take({ ...(current.current ?? builtInSettings), ...patch });

  const chooseRomPath = () => {
    fire('chooseRomPath');
    if (reread.current) clearTimeout(reread.current);
    // A re-read that fails (the native side still waits for the chooser) keeps the settings shown;
    // the choice arrives as a settings answer when it is made.
    reread.current = setTimeout(() => {
      reread.current = null;
      fetchSettings().then(
        (s) => take(toPageSettings(s)),
        () => undefined,
      );
    }, romPathRereadMs);
  };

  let content: ReactNode;
  if (!settings) content = <BusyIndicator text={translate('loading')} minHeight="40vh" />;
  else if (tab === 'general') content = <GeneralTab settings={settings} change={change} chooseRomPath={chooseRomPath} />;
  else if (tab === 'core') content = <EmulatorTab />;
  else if (tab === 'module') content = <ModuleTab />;
  else content = <AboutTab settings={settings} />;

  return (
    <section className="view-page settings-view" data-testid="view-settings">
      <header className="view-head">
        <div>
          <h1 className="headline-xl">{translate('pageSettings')}</h1>
          <p className="view-subtitle">{translate('settingsSubtitle')}</p>
        </div>
      </header>
      <div className="settings-layout">
        <nav className="settings-tabs" role="tablist">
          {tabs.map((t) => (
            <button
              type="button"
              key={t.tab}
              role="tab"
              data-tab={t.tab}
              aria-selected={tab === t.tab}
              className={tab === t.tab ? 'settings-tab chosen' : 'settings-tab'}
              onClick={() => setTab(t.tab)}
            >
              <Icon name={t.icon} size={20} />
              <span className="settings-tab-text" data-text={translate(t.text)}>
                {translate(t.text)}
              </span>
            </button>
          ))}
        </nav>
        <div className="settings-content">{content}</div>
      </div>
    </section>
  );
}
