/** Image host base address, a deployment value given to the build. */
declare const __LM_IMAGE_BASE__: string;
/** The product's web site, a deployment value given to the build. */
declare const __LM_WEB_SITE__: string;
