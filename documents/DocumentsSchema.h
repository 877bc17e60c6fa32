#pragma once

// Registers the letter tables (the letter-language templates of DOCUMENTS and
// the rich-text user documents of DOCUMENT_USER) with their reserved rows,
// after the school-year and pupil tables (the upgrade's default letters also
// fill the absence card's texts).
void RegisterDocumentsSchema();
