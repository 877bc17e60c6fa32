#include "documents/DocumentsSchema.h"
#include "documents/CardsSchema.h"
#include "documents/ReportListsSchema.h"
#include "documents/WordModelsSchema.h"

#include "core/CoreSchema.h"
#include "model/school/SchoolSchema.h"
#include "model/student/StudentSchema.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

namespace {

QString DocTexte(const char *text)
{
    return QString::fromUtf8(text);
}

// The program's reserved user documents: other modules find them by number.
// Their text is the school's; the upgrade gives some of them a first text.
struct TReservedDocUser
{
    int id;
    const char *libelle;
    int typeDoc;
    int enTete;
    int adresse;
    int virement;
};

constexpr TReservedDocUser kReservedDocUsers[] = {
    {100, "Approvisionnement du compte repas (secondaire)", 1, 1, 1, 1},
    {101, "Approvisionnement du compte repas (fondamental)", 1, 1, 1, 1},
    {102, "Approvisionnement du compte repas (personnel)", 1, 1, 1, 1},
    {103, "Rappel de paiement des repas", 1, 1, 1, 1},
    {104, "Rappel de paiement des frais scolaires", 2, 1, 1, 1},
    {105, "Rappel de paiement échelonné", 2, 1, 1, 1},
    {106, "Document d'approvisionnement des frais scolaires", 2, 1, 1, 1},
    {107, "Rappel des frais scolaires - niveau 1", 2, 1, 1, 1},
    {108, "Rappel des frais scolaires - niveau 2", 2, 1, 1, 1},
    {109, "Rappel des frais scolaires - niveau 3", 2, 1, 1, 1},
    {110, "Approvisionnement du compte garderie", 10, 1, 1, 1},
    {111, "Demande de paiement des livres", 2, 1, 1, 1},
    {112, "Lettre de connexion à la plateforme (secondaire)", 11, 1, 1, 0},
    {113, "Lettre de connexion à la plateforme (fondamental)", 11, 1, 1, 0},
    {114, "Billet de retenue", 4, 1, 0, 0},
    {115, "Lettre de retenue aux parents", 4, 1, 1, 0},
    {116, "Demande de paiement d'une activité", 2, 1, 1, 1},
    {117, "Lettre de renvoi aux parents", 4, 1, 1, 0},
    {118, "Avis d'activité", 12, 1, 0, 0},
    {1001, "Demande d'informations administratives", 0, 1, 0, 0},
    {1002, "Autorisation de diffusion de photos", 0, 1, 1, 0},
    {1003, "Choix du cours de religion, de morale ou de philosophie", 0, 1, 0, 0},
    {1004, "Déclaration de choix du cours philosophique", 0, 1, 0, 0},
};

// Letters that the fee and meal modules edit in place and never create.
struct TExpectedLetter
{
    const char *code;
    const char *description;
};

constexpr TExpectedLetter kExpectedLetters[] = {
    {"FRAISRAP", "Rappel de paiement des frais scolaires"},
    {"ETAL_RAP", "Rappel de paiement échelonné"},
    {"FRAISAPPRO", "Document d'approvisionnement des frais scolaires"},
    {"APP_REPAS", "Approvisionnement du compte repas"},
    {"RAP_REPAS", "Rappel de paiement des repas"},
    {"REPA_PERSO", "Approvisionnement du compte repas du personnel"},
    {"APP_REPAS2", "Approvisionnement du compte repas (fondamental)"},
};

void SeedReservedDocUsers(TDatabase &db)
{
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("INSERT INTO DOCUMENT_USER (DOCUMENT_USER_ID, LIBELLE, TYPE_DOC, FLG_EN_TETE, "
                               "FLG_ADRESSE, TYPE_ENVOI, FLG_VIREMENT) "
                               "SELECT :iId, :sLibelle, :iType, :iEnTete, :iAdresse, 0, :iVirement"));
    q.SQL().Add(QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = :iId)"));
    for (const TReservedDocUser &d : kReservedDocUsers) {
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(d.id);
        q.ParamByName(QStringLiteral("sLibelle")).SetAsString(DocTexte(d.libelle));
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(d.typeDoc);
        q.ParamByName(QStringLiteral("iEnTete")).SetAsInteger(d.enTete);
        q.ParamByName(QStringLiteral("iAdresse")).SetAsInteger(d.adresse);
        q.ParamByName(QStringLiteral("iVirement")).SetAsInteger(d.virement);
        q.ExecSQL();
    }
}

void SeedExpectedLetters(TDatabase &db)
{
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("INSERT INTO DOCUMENTS (CODE_DOC, DESCRIPTION, CONTENU, FLG_ADRESSE) "
                               "SELECT :sCode, :sDescription, :sContenu, 1"));
    q.SQL().Add(QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM DOCUMENTS WHERE CODE_DOC = :sCode)"));
    for (const TExpectedLetter &l : kExpectedLetters) {
        q.ParamByName(QStringLiteral("sCode")).SetAsString(DocTexte(l.code));
        q.ParamByName(QStringLiteral("sDescription")).SetAsString(DocTexte(l.description));
        // Empty, not NULL: the modules that print them read a text.
        q.ParamByName(QStringLiteral("sContenu")).SetAsString(QStringLiteral(""));
        q.ExecSQL();
    }
}

} // namespace

void RegisterDocumentsSchema()
{
    RegisterSchoolSchema();
    // The upgrade's default texts of the absence card go into its table.
    RegisterStudentSchema();
    const auto S = DocTexte;
    SchemaModule m;
    m.name = S("documents");
    m.version = 2;

    // Letter-language templates (and a few RTF letters), one per code.
    m.tables.push_back({S("DOCUMENTS"),
                        {Text(S("CODE_DOC"), 20, true), Text(S("DESCRIPTION"), 100), Memo(S("CONTENU")),
                         Int(S("FLG_ADRESSE"))},
                        {S("CODE_DOC")},
                        {}});
    // Rich-text documents: below 1000 the program's reserved ones.
    m.tables.push_back({S("DOCUMENT_USER"),
                        {Int(S("DOCUMENT_USER_ID"), true), Text(S("LIBELLE"), 250), Int(S("TYPE_DOC")),
                         Memo(S("CONTENU")), Int(S("FLG_EN_TETE")), Int(S("FLG_ADRESSE")), Int(S("TYPE_ENVOI")),
                         Int(S("FLG_VIREMENT"))},
                        {S("DOCUMENT_USER_ID")},
                        {}});
    // The merge-field codes of letters and list reports; installed with the
    // database, never written by the program.
    m.tables.push_back({S("CODE_DOCUMENTS"),
                        {Int(S("CODEDOCUMENT_ID"), true), Text(S("NOM_CODE"), 50, true), Text(S("LIBELLE_CHAMPS"), 50),
                         Int(S("PARENT_ID")), Int(S("FLG_STATIC")), Int(S("TYPE_USAGE"), true),
                         Int(S("TYPE_ETIQUETTE"))},
                        {S("CODEDOCUMENT_ID")},
                        {}});
    m.seed = [](TDatabase &db) {
        // The counter holds the last number drawn and starts at 2001, as the
        // older databases' scripts left it: the school's first document is
        // 2002, well clear of the reserved numbers.
        EnsureCounterRow(db, QStringLiteral("DOCUMENT_USER"), 2001);
        SeedReservedDocUsers(db);
        SeedExpectedLetters(db);
    };
    Schema::Register(std::move(m));
    RegisterReportListsSchema();
    RegisterCardsSchema();
    RegisterWordModelsSchema();
}
