/*
 * Describes two tables, one for Word document models and one for label sheet formats, as a single
 * schema module with a seed step for their counters, then hands that module to the schema
 * registry.
 */
#include "documents/WordModelsSchema.h"

#include "core/CoreSchema.h"
#include "platform/Schema.h"

void RegisterWordModelsSchema()
{
    // Runs before this module is built, so the core registration has been called by the time this
    // one reaches the registry.
    RegisterCoreSchema();
    const auto S = [](const char *text) { return QString::fromUtf8(text); };
    SchemaModule m;
    m.name = S("documents-modeles");
    m.version = 1;
    // LAYOUT holds the Word file byte for byte (.doc or .docx).
    m.tables.push_back({S("MODELES_DOCUMENTS"),
                        {Int(S("MODELEID"), true), Text(S("LIBELLE"), 255), Memo(S("DESCRIPTION")),
                         Int(S("FAMILLE_DOC")), Int(S("SOUS_FAMILLE")), Int(S("TRACE_PRINT")), Int(S("FLG_COURRIER")),
                         Int(S("FLG_OBSOLETE")), Blob(S("LAYOUT"))},
                        {S("MODELEID")},
                        {}});
    // Dimensions in millimetres; CONTENU is the label's rich text.
    m.tables.push_back({S("ETIQUETTES"),
                        {Int(S("ETIQUETTE_ID"), true), Text(S("NOM"), 50), Text(S("REFERENCE_ETIQ"), 100),
                         Int(S("TOT_ETIQ_HORIZONTAL")), Int(S("TOT_ETIQ_VERTICAL")), Float(S("HAUTEUR")),
                         Float(S("LARGEUR")), Float(S("MARGE_SUPERIEURE")), Float(S("MARGE_LATERALE")),
                         Float(S("PAS_HORIZONTAL")), Float(S("PAS_VERTICAL")), Float(S("MARGE_INT_SUPERIEUR")),
                         Float(S("MARGE_INT_LATERALE")), Memo(S("CONTENU"))},
                        {S("ETIQUETTE_ID")},
                        {}});
    // Captures nothing, so it can be stored in the module and run after this function has
    // returned; that is why the names inside use QStringLiteral and not the local S.
    m.seed = [](TDatabase &db) {
        // The counter name is singular, unlike the table MODELES_DOCUMENTS.
        EnsureCounterRow(db, QStringLiteral("MODELE_DOCUMENT"));
        EnsureCounterRow(db, QStringLiteral("ETIQUETTE"));
    };
    // The module is moved from here, so tables and seed must be complete before this call.
    Schema::Register(std::move(m));
}
