/*
 * Describes four tables and hands them, with a seeding function, to the schema registry as one
 * module. The seeding function makes sure of three counter rows, then fills CODE_DOCUMENTS from
 * the constant catalogue below. It inserts only the codes whose identifier is absent, so running
 * it again adds nothing and leaves existing rows as they are.
 */
#include "documents/ReportListsSchema.h"

#include "core/CoreSchema.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

namespace {

// One merge-field code as the database is delivered with it.
struct TCodeDocumentSeed
{
    // Stored as CODEDOCUMENT_ID. Child rows name it in `parent`, and the seeding looks for it to
    // decide whether the row exists, so a renumbered code would be inserted as a new row beside
    // the one already in a database.
    int id;
    // UTF-8 text, written to both NOM_CODE and LIBELLE_CHAMPS, the columns being 50 wide. It is
    // not unique: "Nom" stands under groups 1 and 15, "Adresse" under 1 and 24, so a code must be
    // told apart by its identifier.
    const char *nom;
    int parent;   // 0: a top group (NULL)
    bool statique; // a group heading
    int usage;    // 1, 2 or 3 (both)
    // Stored as 1 or 0 in TYPE_ETIQUETTE. Unlike `statique`, a false value stays 0 and does not
    // become NULL.
    bool etiquette;
};

// The 93 codes: the groups, then their fields. The later corrections of the
// delivered rows are already applied (38 spelled "Nationalité", 135 under
// "Signalétique", one apostrophe in 14 and 75).
constexpr TCodeDocumentSeed kCodesDocuments[] = {
    {1, "Ecole", 0, true, 1, false},
    {9, "Elève", 0, true, 3, false},
    {10, "Etudes en cours", 9, true, 3, false},
    {15, "Signalétique", 9, true, 3, false},
    {24, "Responsable", 9, true, 3, false},
    {73, "General", 0, true, 3, false},
    {97, "Etablissement", 9, true, 2, false},
    {129, "Lumeval", 9, true, 3, false},
    {132, "Financier", 9, true, 3, false},
    // Ecole
    {2, "Nom", 1, false, 1, false},
    {3, "Adresse", 1, false, 1, false},
    {4, "Code Postal", 1, false, 1, false},
    {5, "Localité", 1, false, 1, false},
    {6, "Téléphone", 1, false, 1, false},
    {7, "Fax", 1, false, 1, false},
    {8, "Email", 1, false, 1, false},
    // Etudes en cours
    {11, "Année", 10, false, 3, true},
    {12, "Grille", 10, false, 3, true},
    {13, "Choix Philosophique", 10, false, 3, false},
    {14, "Date d'inscription", 10, false, 3, false},
    {42, "Ecole précédente", 10, false, 3, false},
    {75, "Type d'enseignement", 10, false, 3, false},
    {92, "Classe", 10, false, 3, true},
    {93, "Sous classe", 10, false, 3, true},
    {99, "Implantation", 10, false, 3, false},
    {100, "LM 1", 10, false, 3, false},
    {101, "LM 2", 10, false, 3, false},
    {102, "LM 3", 10, false, 3, false},
    {103, "Interne/Externe", 10, false, 3, false},
    {105, "Titulaire", 10, false, 3, false},
    {106, "Code Classe", 10, false, 3, true},
    {108, "Date de Sortie", 10, false, 3, false},
    {111, "Eleve libre", 10, false, 3, false},
    {112, "Date Libre", 10, false, 3, false},
    {113, "Résultat", 10, false, 3, false},
    // Signalétique
    {16, "Sexe", 15, false, 3, true},
    {17, "Nom", 15, false, 3, true},
    {18, "Prénom", 15, false, 3, true},
    {22, "GSM", 15, false, 3, false},
    {38, "Nationalité", 15, false, 3, false},
    {39, "Date de naissance", 15, false, 3, true},
    {40, "Lieu de naissance", 15, false, 3, true},
    {41, "Pays de naissance", 15, false, 3, true},
    {77, "Ecole précédente", 15, false, 3, false},
    {79, "N° Registre", 15, false, 3, false},
    {104, "Matricule", 15, false, 3, true},
    {107, "Majeur", 15, false, 3, false},
    {114, "Matricule CF", 15, false, 1, false},
    {115, "Email élève", 15, false, 3, false},
    {135, "Numero RFID", 15, false, 3, false},
    {136, "Notes", 15, false, 3, false},
    // Responsable
    {26, "Nom responsable", 24, false, 3, true},
    {27, "Prénom responsable", 24, false, 3, true},
    {28, "Qualité responsable", 24, false, 3, false},
    {29, "Adresse", 24, false, 3, true},
    {30, "Numero", 24, false, 1, false},
    {31, "Boîte", 24, false, 1, false},
    {32, "Code Postal", 24, false, 3, true},
    {33, "Localité", 24, false, 3, true},
    {34, "Teléphone Domicile", 24, false, 3, false},
    {35, "Téléphone Bureau", 24, false, 3, false},
    {94, "Pays de résidence", 24, false, 3, false},
    {110, "Adresse email", 24, false, 2, false},
    {116, "Nom responsable 2", 24, false, 3, false},
    {117, "Prénom responsable 2", 24, false, 3, false},
    {118, "Qualité responsable 2", 24, false, 3, false},
    {119, "Adresse responsable 2", 24, false, 3, false},
    {120, "Code postal responsable 2", 24, false, 3, false},
    {121, "Localité responsable 2", 24, false, 3, false},
    {122, "Pays responsable 2", 24, false, 3, false},
    {123, "Téléphone 1 responsable 2", 24, false, 3, false},
    {124, "Téléphone 2 responsable 2", 24, false, 3, false},
    {125, "Téléphone 3 responsable 2", 24, false, 3, false},
    {126, "Mail responsable 2", 24, false, 3, false},
    // General: the row number, the empty columns and the squares belong to
    // the list reports only.
    {74, "Année Scolaire", 73, false, 1, true},
    {80, "N°", 73, false, 2, false},
    {81, "Col1", 73, false, 2, false},
    {82, "Col2", 73, false, 2, false},
    {83, "Col3", 73, false, 2, false},
    {84, "Col4", 73, false, 2, false},
    {85, "Col5", 73, false, 2, false},
    {86, "Col6", 73, false, 2, false},
    {87, "Col7", 73, false, 2, false},
    {88, "Col8", 73, false, 2, false},
    {89, "Col9", 73, false, 2, false},
    {90, "Col10", 73, false, 2, false},
    {91, "Case", 73, false, 2, false},
    // Etablissement
    {98, "Type de sortie", 97, false, 2, true},
    {109, "En ordre de paiement", 97, false, 2, false},
    // Lumeval
    {130, "Pseudo", 129, false, 3, false},
    {131, "Mot de passe", 129, false, 3, false},
    // Financier
    {133, "Solde repas", 132, false, 3, false},
    {134, "Solde frais", 132, false, 3, false},
};
// Stops the build when a row is lost or added without the count being changed. It checks the
// number alone: a repeated identifier would compile, and its second row would then be skipped by
// the insertion, while a wrong parent would be stored as written.
static_assert(sizeof(kCodesDocuments) / sizeof(kCodesDocuments[0]) == 93, "the delivered catalogue has 93 codes");

// One statement serves the whole catalogue, its parameters being set again for each row. Since
// rows already present are skipped, a name or a usage changed in the catalogue reaches only the
// databases that do not hold that code yet; the others would need an update of their own.
void SeedCodesDocuments(TDatabase &db)
{
    TQuery q(&db);
    // NULLIF turns the 0 of a parent or of a field into NULL, so the parameters can be plain
    // integers. Row 1, "Ecole", is stored with a NULL parent, FLG_STATIC 1, usage 1 and etiquette
    // 0; row 11, "Année", with parent 10, FLG_STATIC NULL, usage 3 and etiquette 1.
    q.SQL().Add(QStringLiteral("INSERT INTO CODE_DOCUMENTS (CODEDOCUMENT_ID, NOM_CODE, LIBELLE_CHAMPS, PARENT_ID, "
                               "FLG_STATIC, TYPE_USAGE, TYPE_ETIQUETTE) "
                               "SELECT :iId, :sNom, :sLibelle, NULLIF(:iParent, 0), NULLIF(:iStatique, 0), :iUsage, :iEtiquette"));
    // This second line completes the SELECT above, which has no table of its own: it yields its
    // single row when the identifier is absent and none otherwise, so the INSERT then writes
    // nothing instead of failing on the primary key.
    q.SQL().Add(QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM CODE_DOCUMENTS WHERE CODEDOCUMENT_ID = :iId)"));
    for (const TCodeDocumentSeed &c : kCodesDocuments) {
        // The literals hold accented letters, so they have to be decoded as UTF-8; read as
        // Latin-1, "Elève" would reach the table with two wrong characters in place of its "è".
        const QString nom = QString::fromUtf8(c.nom);
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(c.id);
        q.ParamByName(QStringLiteral("sNom")).SetAsString(nom);
        q.ParamByName(QStringLiteral("sLibelle")).SetAsString(nom);
        // A top group has no parent; a heading is 1 and a field NULL, as the
        // codes were always written.
        q.ParamByName(QStringLiteral("iParent")).SetAsInteger(c.parent);
        q.ParamByName(QStringLiteral("iStatique")).SetAsInteger(c.statique ? 1 : 0);
        q.ParamByName(QStringLiteral("iUsage")).SetAsInteger(c.usage);
        q.ParamByName(QStringLiteral("iEtiquette")).SetAsInteger(c.etiquette ? 1 : 0);
        q.ExecSQL();
    }
}

} // namespace

void RegisterReportListsSchema()
{
    // Shortens the table descriptions below, whose helpers are given QString names.
    const auto S = [](const char *text) { return QString::fromUtf8(text); };
    SchemaModule m;
    m.name = S("documents-listes");
    m.version = 1;
    // Installed with the database, never written by the program.
    m.tables.push_back({S("CODE_DOCUMENTS"),
                        {Int(S("CODEDOCUMENT_ID"), true), Text(S("NOM_CODE"), 50, true), Text(S("LIBELLE_CHAMPS"), 50),
                         Int(S("PARENT_ID")), Int(S("FLG_STATIC")), Int(S("TYPE_USAGE"), true),
                         Int(S("TYPE_ETIQUETTE"))},
                        {S("CODEDOCUMENT_ID")},
                        {}});
    // The built-in document layouts; their identifier is drawn by the program.
    m.tables.push_back({S("DOCUMENT_QUIO"),
                        {Int(S("DOCUMENT_QUIO_ID"), true), Int(S("TYPE_MODULE")), Int(S("TYPE_SOUS_MODULE")),
                         Int(S("TYPE_FONCTION")), Text(S("LIBELLE"), 80), Blob(S("LAYOUT")), Int(S("FLG_CUSTOM")),
                         Int(S("VERSION"))},
                        {S("DOCUMENT_QUIO_ID")},
                        {}});
    // The saved lists of the report manager and their columns.
    m.tables.push_back({S("REPPORT"),
                        {Int(S("REPPORT_ID"), true), Text(S("NOM"), 100, true), Int(S("GROUPE_ID")),
                         Int(S("FLG_PRINT_TOTAL_GRP")), Int(S("FLG_PRINT_GRP_PAGE")), Int(S("ORIENTATION_PAPIER"))},
                        {S("REPPORT_ID")},
                        {}});
    // Conditions hold the ticked values joined by commas: no length limit.
    m.tables.push_back({S("REPPORT_ITEM"),
                        {Int(S("REPPORT_ITEM_ID"), true), Int(S("PARENT_REPPORT_ID"), true), Int(S("CODE_DOCUMENT")),
                         Text(S("TITRE"), 100), Text(S("OPERATEUR1"), 10), Memo(S("CONDITION1")),
                         Text(S("OPERATEUR2"), 10), Memo(S("CONDITION2")), Int(S("POSITION")), Int(S("LONGUEUR")),
                         Int(S("INDEX_POS"))},
                        {S("REPPORT_ITEM_ID")},
                        {{S("PARENT_REPPORT_ID")}}});
    // The function captures nothing, so it can be kept and called after RegisterReportListsSchema
    // has returned. The counter rows are asked for by exact name: the first two are those of their
    // tables, while the third, "ModeleDocumentQuio", is not the name of a table here, so code that
    // draws from it must use this spelling.
    m.seed = [](TDatabase &db) {
        EnsureCounterRow(db, QStringLiteral("REPPORT"));
        EnsureCounterRow(db, QStringLiteral("REPPORT_ITEM"));
        EnsureCounterRow(db, QStringLiteral("ModeleDocumentQuio"));
        SeedCodesDocuments(db);
    };
    // The description is moved into the registry, so `m` must be complete by now: a table added to
    // it after this call would not be registered.
    Schema::Register(std::move(m));
}
