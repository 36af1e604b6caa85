import { Icon } from './Icon';
import { pageBarItems } from './pageBarItems';

interface Props {
  page: number;
  total: number;
  onPage: (page: number) => void;
}

/** Page buttons for page `page` of `total`; nothing when there is one page or none. */
export function PageBar({ page, total, onPage }: Props) {
  const items = pageBarItems(page, total);
  if (items.length === 0) return null;
  return (
    <nav className="page-bar">
      <button type="button" className="page-button" disabled={page <= 1} onClick={() => onPage(page - 1)}>
        <Icon name="chevron_left" size={18} />
      </button>
      {items.map((item, i) =>
        item === 'gap' ? (
          <span key={`gap${i}`} className="page-gap">
            ...
          </span>
        ) : (
          <button
            type="button"
            key={item}
            className={item === page ? 'page-button current' : 'page-button'}
            aria-current={item === page ? 'page' : undefined}
            onClick={() => onPage(item)}
          >
            {item}
          </button>
        ),
      )}
      <button type="button" className="page-button" disabled={page >= total} onClick={() => onPage(page + 1)}>
        <Icon name="chevron_right" size={18} />
      </button>
    </nav>
  );
}
