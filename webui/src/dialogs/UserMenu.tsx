import avatar from '../assets/avatar.png';
import { translate } from '../i18n/i18n';

/** The avatar button of the title bar; it never starts a window drag. */
export function UserMenu() {
  return (
    <div className="user-menu no-drag">
      <button type="button" className="avatar-button" title={translate('userCenter')} aria-label={translate('userCenter')}>
        <img src={avatar} alt="" width={32} height={32} draggable={false} />
      </button>
    </div>
  );
}
