#pragma once

// The school's own documents kept by the program: the Word document models
// (MODELES_DOCUMENTS, counter MODELE_DOCUMENT) and the label sheet formats
// (ETIQUETTES, counter ETIQUETTE). A module of its own, registered from
// RegisterDocumentsSchema().
void RegisterWordModelsSchema();
