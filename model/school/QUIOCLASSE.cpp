/*
 * Holds the program's shared component module and the free functions that read classes, grids,
 * users and numbered settings from the data module's tables, compare versions, check the right to
 * modify and gather pupils by grid. Table lookups go through one locating helper that leaves the
 * table open on the row found; a second helper wraps it and closes the table once the value is
 * read. Those tables are shared, so a lookup moves their current row for the other users too.
 * Settings go from a code to its number, then to its PARAM row, and the version comparison is
 * built on that chain.
 */
#include "model/school/QUIOCLASSE.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/ParamCodes.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "model/school/Classe_Matieres.h"
#include "model/student/Class_Eleve.h"
#include "platform/TMemTable.h"
#include "platform/barcode/TBarcode2.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QVersionNumber>

// ---------------------------------------------------------------- the module and its student list

TdmComposant *dmComposant = nullptr;

// The list becomes active even when there are no rows, so an empty year differs from a closed
// list.
void TListeEleveDataset::Fill(std::vector<TListeEleveRow> rows)
{
    Rows = std::move(rows);
    m_active = true;
}

// clear() alone would keep the allocated memory, hence the request to shrink.
void TListeEleveDataset::Close()
{
    Rows.clear();
    Rows.shrink_to_fit();
    IndexFieldNames.clear();
    m_active = false;
}

const std::array<TChampRapport, 30> &ChampsRapport()
{
    // The position in this table is the placeholder number: index 1 (DateLongJour) fills
    // placeholder 1 and index 29 (LocaliteEcole) placeholder 29. Inserting or moving an entry
    // shifts the fields of the letters after it.
    static const std::array<TChampRapport, 30> champs = {{
        {"FILLER", 20, false},
        {"DateLongJour", 20, false},
        {"PrenomEleve", 50, false},
        {"NomEleve", 50, false},
        {"Titre", 20, false},
        {"PrenomResponsable", 50, false},
        {"NomResponsable", 50, false},
        {"RueResponsable", 50, false},
        {"NumeroResponsable", 20, false},
        {"CodeResponsable", 20, false},
        {"LocaliteResponsable", 50, false},
        {"PaysResponsable", 30, false},
        {"Classe", 30, false},
        {"DateNaissance", 20, false},
        {"Telephone", 20, false},
        {"ParamUser", 20, false},
        {"LibelleSanction", 50, false},
        {"HoraireSanction", 250, false},
        {"DateSanction", 20, false},
        {"HeureSanction", 20, false},
        {"LieuSanction", 50, false},
        {"ResumeFait", 10000, true},
        {"SanctionReportee", 50, false},
        {"NomProf", 80, false},
        {"Travail", 250, false},
        {"LibelleEcole", 20, false},
        {"AdresseEcole", 20, false},
        {"NumeroEcole", 20, false},
        {"CP_Ecole", 20, false},
        {"LocaliteEcole", 20, false},
    }};
    return champs;
}

TdmComposant::TdmComposant()
    : m_barcode(std::make_unique<TBarcode>()), m_rapport(std::make_unique<TMemTable>())
{
    m_barcode->SetModul(1);
    m_barcode->SetRatio(2.0);
    m_barcode->SetTyp(bcCodeCodabar);
    // Every field is added as a string, the memo one included; the sizes in ChampsRapport() are
    // not passed on here.
    for (const TChampRapport &champ : ChampsRapport())
        m_rapport->AddField(QLatin1String(champ.name), TFieldType::ftString);
    // The first module built becomes the program's; a later one leaves the pointer alone.
    if (!dmComposant)
        dmComposant = this;
}

TdmComposant::~TdmComposant()
{
    // Only the module the pointer designates may empty it, so destroying a second module does not
    // cut off the first.
    if (dmComposant == this)
        dmComposant = nullptr;
}

const TListeEleveDataset &TdmComposant::cdsListeEleve() const
{
    // A static object, so that the reference returned stays valid when there is no main year.
    static const TListeEleveDataset aucune;
    return m_ecolePrincipale ? m_ecolePrincipale->cdsListeEleve : aucune;
}

TdmComposant &ComposantModule()
{
    // The static module is built on the first call that finds no module. Its constructor already
    // sets the pointer; the assignment also covers a later call where the pointer is empty again,
    // when the constructor no longer runs.
    if (!dmComposant) {
        static TdmComposant module;
        dmComposant = &module;
    }
    return *dmComposant;
}

// ---------------------------------------------------------------- lookups in the module's tables

namespace {

// Opens the table (nothing happens when it is open) and finds the row.
bool Trouve(TQuery &table, const QString &fields, const QVariantList &values)
{
    table.Open();
    // On success the table stays open on the row found, which is what lets the callers read its
    // fields straight afterwards.
    return table.Locate(fields, values, loCaseInsensitive);
}

// Runs a lookup on a table that is closed afterwards, so that the next one
// sees the rows of the other workstations.
template <class Read>
auto LitPuisFerme(TQuery &table, const QString &fields, const QVariantList &values, Read read)
{
    const bool found = Trouve(table, fields, values);
    // The value is taken before Close, while the row is still current. The reader is also called
    // when nothing was found, so it must test its argument before touching a field.
    auto result = read(found);
    table.Close();
    return result;
}

const QString kClasseGrille = QStringLiteral("CLASSE_CODE;GRILLE_CODE");

} // namespace

// The level is stored as text: an unknown class and a value that is not a number both give 0.
int GetNiveauClasse(const QString &classeCode)
{
    TQuery &t = DataModule1->TBLCLASSE;
    return LitPuisFerme(t, QStringLiteral("CLASSE_CODE"), {classeCode}, [&t](bool found) {
        int n = 0;
        return found && TryStrToInt(t.FieldByName(QStringLiteral("NIVEAU")).AsString().trimmed(), n) ? n : 0;
    });
}

int GetTypeEnseignementClasse(const QString &classeCode)
{
    TQuery &t = DataModule1->TBLCLASSE;
    return LitPuisFerme(t, QStringLiteral("CLASSE_CODE"), {classeCode}, [&t](bool found) {
        int n = 0;
        return found &&
                       TryStrToInt(t.FieldByName(QStringLiteral("TYPE_ENSEIGNEMENT")).AsString().trimmed(), n)
                   ? n
                   : 0;
    });
}

// A hit is answered from the rows already loaded; only a miss pays for a second reading. The table
// is left open in both cases.
bool ExisteGrille(const QString &classeCode, const QString &grilleCode)
{
    TQuery &t = DataModule1->TBLGRILLE;
    if (Trouve(t, kClasseGrille, {classeCode, grilleCode}))
        return true;
    // Another workstation may have added the grid since the table was read.
    t.Close();
    return Trouve(t, kClasseGrille, {classeCode, grilleCode});
}

bool IsGrilleUtilisee(const QString &classeCode, const QString &grilleCode)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral(" select count(*) from ETUDES where CLASSE_CODE = :sClasseCode and GRILLE_CODE = "
                               ":sGrilleCode"));
    q.ParamByName(QStringLiteral("sClasseCode")).SetAsString(classeCode);
    q.ParamByName(QStringLiteral("sGrilleCode")).SetAsString(grilleCode);
    q.Open();
    // COUNT(*) returns one row even when nothing matches, so the first field can be read without
    // testing for an empty result.
    return q.Fields(0).AsInteger() > 0;
}

QString GetLibelleOfficielGrille(const QString &classeCode, const QString &grilleCode)
{
    // The grid's own row, read fresh: report cards ask it once per pupil,
    // and the whole grid table per pupil cost more than the card itself.
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT LIBELLE_OFFICIEL FROM GRILLE WHERE CLASSE_CODE = :sClasseCode AND "
                                   "GRILLE_CODE = :sGrilleCode"));
        q.ParamByName(QStringLiteral("sClasseCode")).SetAsString(classeCode);
        q.ParamByName(QStringLiteral("sGrilleCode")).SetAsString(grilleCode);
        q.Open();
        // A row found ends the search even if its label is empty; the slower table lookup below
        // runs only when no row has these exact codes.
        if (!q.IsEmpty())
            return q.Fields(0).AsString();
    }
    // Codes typed in another case than stored.
    TQuery &t = DataModule1->TBLGRILLE;
    return LitPuisFerme(t, kClasseGrille, {classeCode, grilleCode}, [&t](bool found) {
        return found ? t.FieldByName(QStringLiteral("LIBELLE_OFFICIEL")).AsString() : QString();
    });
}

QString GetDescriptifGrille(const QString &classeCode, const QString &grilleCode)
{
    TQuery &t = DataModule1->TBLGRILLE;
    return LitPuisFerme(t, kClasseGrille, {classeCode, grilleCode}, [&t](bool found) {
        return found ? t.FieldByName(QStringLiteral("DESCRIPTIF")).AsString() : QString();
    });
}

// Unlike GetDescriptifGrille, this leaves the grid table open: repeated calls reuse the loaded
// rows, and another workstation's change shows only once the table has been closed and read again.
QString GetCodeOptionGrpGrille(const QString &classeCode, const QString &grilleCode)
{
    TQuery &t = DataModule1->TBLGRILLE;
    if (!Trouve(t, kClasseGrille, {classeCode, grilleCode}))
        return QString();
    return t.FieldByName(QStringLiteral("CODE_OPTION_GRP")).AsString();
}

bool IsGrilleDFPC6TQ(const QString &classeCode, const QString &grilleCode)
{
    TQuery &t = DataModule1->TBLGRILLE;
    // The flag is read only after a successful search; otherwise it would come from whatever row
    // happened to be current.
    return Trouve(t, kClasseGrille, {classeCode, grilleCode}) &&
           t.FieldByName(QStringLiteral("FLG_DFPC_6TQ")).AsInteger() == 1;
}

void GetInfoUtilisateur(const QString &userCode, tInfoUtilisateur &info)
{
    TQuery &t = DataModule1->TblUtilisateur;
    // The four members are replaced together, and only when the user exists. The reader returns
    // `found` because LitPuisFerme stores its result and so cannot take a reader that returns
    // nothing.
    LitPuisFerme(t, QStringLiteral("USER_CODE"), {userCode}, [&t, &info](bool found) {
        if (found)
            info = {t.FieldByName(QStringLiteral("NOM")).AsString(),
                    t.FieldByName(QStringLiteral("PRENOM")).AsString(),
                    t.FieldByName(QStringLiteral("TELEPHONE")).AsString(),
                    t.FieldByName(QStringLiteral("MAIL")).AsString()};
        return found;
    });
}

// ---------------------------------------------------------------- parameters by number

namespace {
// The PARAM row of the numbered code, current in TblParam; false when none.
bool LocateParam(int numero)
{
    // Numbers start at 1, so the 0 that NumeroParam gives for an unknown code stops here and never
    // indexes the table at -1.
    if (numero < 1 || numero > ParamCodeCount)
        return false;
    const QString code = ParamCodes[numero - 1];
    TQuery &t = DataModule1->TblParam;
    t.Open();
    // The code is compared again after the search, so that only a row with exactly this text is
    // accepted.
    return t.Locate(QStringLiteral("CODE_PARAM"), code) &&
           t.FieldByName(QStringLiteral("CODE_PARAM")).AsString() == code;
}
} // namespace

int NumeroParam(QLatin1String code)
{
    // The inverse of the `numero - 1` in LocateParam: the code at index 0 gets number 1. If a code
    // were listed twice, the first would win.
    for (int i = 0; i < ParamCodeCount; ++i)
        if (ParamCodes[i] == code)
            return i + 1;
    return 0;
}

QString GetParamValeur(int numero)
{
    // A missing row and an empty value both read as an empty text; callers cannot tell them apart.
    if (!LocateParam(numero))
        return QString();
    return DataModule1->TblParam.FieldByName(QStringLiteral("VALEUR")).AsString();
}

bool SetParamValeur(int numero, const QString &valeur)
{
    // LocateParam leaves the row current, and Edit and Post then act on that row. A setting
    // without a row is not created: the answer is false.
    if (!LocateParam(numero))
        return false;
    TQuery &t = DataModule1->TblParam;
    t.Edit();
    t.FieldByName(QStringLiteral("VALEUR")).SetAsString(valeur);
    t.Post();
    return true;
}

QString GetVersionParam()
{
    return GetParamValeur(NumeroParam(QLatin1String("VERSION")));
}

QString GetVersionDBParam()
{
    return GetParamValeur(NumeroParam(QLatin1String("VERSIONDB")));
}

// ---------------------------------------------------------------- version

QString GetVersionApplication()
{
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = GetProgramVersion();
    if (version.isEmpty())
        return QString();
    const QList<int> parts = QVersionNumber::fromString(version).segments();
    return QStringLiteral("%1.%2.%3.%4")
        .arg(parts.value(0))
        .arg(parts.value(1))
        .arg(parts.value(2))
        .arg(parts.value(3));
}

namespace {
// p × 100000 + q × 10000 + r × 1000 + s of the text's first four numbers.
qint64 NombreVersion(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    const qint64 weights[4] = {100000, 10000, 1000, 1};
    qint64 n = 0;
    for (int i = 0; i < 4; ++i)
        n += weights[i] * StrToInt(i < 3 ? parts.value(i) : parts.mid(3).join(QLatin1Char('.')));
    return n;
}
} // namespace

int CompareVersionApplication(bool base)
{
    // `base` chooses the stored text to compare with: VERSIONDB when true, VERSION when false.
    const QString stored = base ? GetVersionDBParam() : GetVersionParam();
    if (stored.isEmpty())
        return 1;
    const qint64 stock = NombreVersion(stored);
    const QString own = GetVersionApplication();
    const qint64 program = own.isEmpty() ? 0 : NombreVersion(own);
    if (program < stock)
        return 2;
    return program > stock ? 1 : 3;
}

// ---------------------------------------------------------------- rights

bool IsEducateurEleve(const TEleve *eleve, const QString &userCode)
{
    // Without a pupil there is no class to restrict, so the answer is yes; a pupil without a
    // class, on the contrary, has no educator and gives no.
    if (!eleve)
        return true;
    return eleve->Classe && eleve->Classe->GetEducateur() == userCode;
}

bool CheckDroitModification(const TEcole *ecole, const TEleve *eleve, const QString &userCode)
{
    // With a year, its own settings decide; without one, those of the current user and the global
    // parameters.
    const bool lectureSeule = ecole ? ecole->LectureSeule : !CurrentUser.DroitModification;
    const bool restriction = ecole ? ecole->RestrictionEducateurs : GlobalParams.RESTR_EDUC;
    // Read-only mode refuses everybody. Otherwise the restriction stops only a user who is an
    // educator and not the one of the pupil's class; with the restriction off, or for a user who
    // is no educator, the change is allowed.
    const bool permis =
        !lectureSeule && (!restriction || IsEducateurEleve(eleve, userCode) || !GlobalVar.EstEducateur);
    // The warning is shown here, so callers only have to stop on false.
    if (!permis)
        ShowWarning(QStringLiteral("Vous n'avez pas le droit de modifier les données.\r\n"
                                   "Veuillez contacter la personne ressource Quio."));
    return permis;
}

// ---------------------------------------------------------------- small services

int SetToInteger(std::uint8_t ensemble)
{
    // Elements 1 to 6 only.
    return ensemble & 0x7E;
}

void StretchDrawDib(QPainter &canvas, const QRect &rect, const QImage &graphic)
{
    // The image is scaled to fill the rectangle, without keeping its proportions.
    canvas.drawImage(rect, graphic);
}

bool SuitSousMatiere(TEleve &eleve, const TMatiere &sousMatiere, int sousTypeParent)
{
    switch (sousMatiere.TYPE_MATIERE) {
    case kMatiereReligion:
        return eleve.GetEtude().CODE_RELIGION == sousMatiere.CODE_LIEN;
    case kMatiereLangue:
        // The parent's sub-type tells which of the pupil's three language choices to compare. With
        // any other number, such as the 0 GetElevesGrilles passes when there is no parent, the
        // language does not filter and the pupil is accepted.
        switch (sousTypeParent) {
        case 1:
            return eleve.GetEtude().CODE_LANGUE == sousMatiere.CODE_LIEN;
        case 2:
            return eleve.GetEtude().CODE_LANGUE_2 == sousMatiere.CODE_LIEN;
        case 3:
            return eleve.GetEtude().CODE_LANGUE_3 == sousMatiere.CODE_LIEN;
        default:
            return true;
        }
    case kMatiereFillesGarcons:
        return eleve.GetInfo().SEXE_TYPE == sousMatiere.CODE_LIEN;
    default:
        return true;
    }
}

void GetElevesGrilles(TEleveLines &liste, const QList<TGrille *> &grilles, const TEcole *ecole,
                      const TMatiere *matiereParent, const TMatiere *matiere)
{
    if (!ecole)
        return;
    for (int c = 0; c < ecole->NbClasses(); ++c) {
        const TClasse *classe = ecole->GetClasse(c);
        for (int s = 0; s < classe->NbEleves(); ++s) {
            TEleve *e = classe->GetEleve(s);
            // Grids are compared by address, not by their codes: `grilles` must hold the grid
            // objects of the same year as the pupils.
            if (e->FlgSortie || !grilles.contains(e->GetGrille()))
                continue;
            // The whole list is searched, lines present before the call included, so filling one
            // list through several calls does not repeat a pupil.
            if (std::any_of(liste.begin(), liste.end(), [e](const auto &line) { return line.second == e; }))
                continue;
            // Without a subject, the grid alone decides.
            if (matiere && !SuitSousMatiere(*e, *matiere, matiereParent ? matiereParent->TYPE_SOUSMATIERE : 0))
                continue;
            liste.append({e->GetNomPrenom(), e});
        }
    }
}
