/** Image host base address, a deployment value given to the build. */
declare const __LM_IMAGE_BASE__: string;
