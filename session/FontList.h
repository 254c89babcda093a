#pragma once
// The system's font list, read ahead of the first text.
//
// Windows lay their text out only when they are first shown (TLabel, TEdit),
// and the first layout of all first reads the list of installed fonts: tens
// of milliseconds in which that first window, the information dialog or the
// tooltip, would wait. Reading the list soon after start, while nobody waits,
// keeps that first opening as quick as the later ones; the font files
// themselves are opened only at the first layout.

// Reads the font list once, `delayMs` after the event loop has started.
void ReadFontListSoon(int delayMs);
