// The page's build and unit-test setup: one script module and one style sheet under /assets/, so the server can embed dist/ as is.
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

export default defineConfig({
  plugins: [react()],
  base: "/",
  build: {
    outDir: "dist",
    assetsDir: "assets",
    emptyOutDir: true,
    cssCodeSplit: false,
    modulePreload: false,
    // Leaflet's few small control images travel inside the style sheet.
    assetsInlineLimit: 8192,
  },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    environment: "node",
  },
});
