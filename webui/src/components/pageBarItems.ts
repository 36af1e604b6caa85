/** One entry of a page bar: a page number, or a gap shown as "...". */
export type PageBarItem = number | 'gap';

/**
 * The numbered entries for page p of t pages (without the previous and next arrows); empty when
 * there is only one page. Page 5 of 10 gives 1 … 4 5 6 … 10.
 */
export function pageBarItems(p: number, t: number): PageBarItem[] {
  if (!(t > 1)) return [];
  const items: PageBarItem[] = [1];
  const from = Math.max(2, p - 1);
  const to = Math.min(t - 1, p + 1);
  if (from > 2) items.push('gap');
  for (let n = from; n <= to; n++) items.push(n);
  if (to < t - 1) items.push('gap');
  items.push(t);
  return items;
}
