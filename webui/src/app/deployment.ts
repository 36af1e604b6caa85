// Deployment values of the page: the product's web site (given to the build, LM_WEB_SITE) and
// what hangs off it, and the publisher's name. None of them is part of the page's logic.

import storeQr from '../assets/store-qr.png';

export const productSite: string = __LM_WEB_SITE__.replace(/\/+$/, '');

/** The download disclaimer; the same page whatever the language. */
export const disclaimerUrl = `${productSite}/m/dutynew.html`;

export const helpUrl = `${productSite}/help.html`;

/** The gamepad store's QR code (a picture inside the page). */
export const storeQrPicture: string = storeQr;

export const publisherName = 'Lumora Studio';
