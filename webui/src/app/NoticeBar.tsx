import { useCallback, useEffect, useState } from 'react';
import { Icon } from '../components/Icon';

export type NoticeKind = 'ok' | 'error';
export interface Notice {
  id: number;
  text: string;
  kind: NoticeKind;
}

/** How long a notice stays, counted from its own arrival. */
export const noticeMs = 4000;

/** At most one page-wide notice: a new one replaces the shown one and restarts its time. */
export function useNotice(): [Notice | null, (kind: NoticeKind, text: string) => void] {
  const [notice, setNotice] = useState<Notice | null>(null);
  const show = useCallback((kind: NoticeKind, text: string) => {
    setNotice((old) => ({ id: (old?.id ?? 0) + 1, kind, text }));
  }, []);
  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => setNotice((n) => (n && n.id === notice.id ? null : n)), noticeMs);
    return () => clearTimeout(timer);
  }, [notice]);
  return [notice, show];
}

export function NoticeBar({ notice }: { notice: Notice | null }) {
  if (!notice) return null;
  return (
    <div className={`notice notice-${notice.kind}`} role="status" data-testid="notice" data-kind={notice.kind}>
      <Icon name={notice.kind === 'ok' ? 'check_circle' : 'info'} size={20} className="notice-icon" />
      <span className="notice-text">{notice.text}</span>
    </div>
  );
}
