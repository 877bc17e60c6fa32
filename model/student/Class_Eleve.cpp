/*
 * Answers questions about one pupil from the fields that the year's load has filled in: name and
 * matricule forms, age, exit state and year-end decisions. The identity methods compute from
 * members at each call and keep nothing. Decisions go through GetEtude, which queries the study
 * row, has LitEtude turn it into a record and keeps that in m_etude, so the first such call may
 * reach the database. Exit permissions are built on first request, and the Release methods drop
 * lists so that later getters build them again.
 */
#include "model/student/Class_Eleve.h"

#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"
#include "model/student/Class_Sorties.h"
#include "model/student/EcritureEleve.h"

namespace {

// The pupil's name as the upper-case form every list compares: accented small
// letters too, as long as their capital exists in the program's code page
// (so "ß" and "µ" stay as they are).
QString UpperCaseName(const QString &text)
{
    // Works on a copy, one character for one, so the length never changes. "é" becomes "É", while
    // the capital of "µ" is a Greek letter without a code in the page, so "µ" is kept.
    QString result = text;
    for (QChar &c : result) {
        const QChar upper = c.toUpper();
        if (upper != c && Cp1252Code(upper) >= 0)
            c = upper;
    }
    return result;
}

// A matricule with its check: the text, "-" and the number mod 97 (97 for 0)
// when it reads as a non-zero integer; the text unchanged otherwise.
QString WithMod97Check(const QString &matricule)
{
    int n = 0;
    // Blanks are ignored for the test only; the returned text keeps them. "1234" gives "1234-70"
    // (1234 = 12 x 97 + 70), "194" gives "194-97" because its remainder is 0, and "12A" comes back
    // as it is.
    if (!TryStrToInt(matricule.trimmed(), n) || n == 0)
        return matricule;
    const int check = n % 97;
    return matricule + QLatin1Char('-') + QString::number(check == 0 ? 97 : check);
}

} // namespace

void tInfoEleve::SetSexeType(const QString &sexeType)
{
    // The stored letter keeps its case; only the comparison is upper-cased. "garçon" stores "g"
    // and sets Sexe to 1; an empty text or another letter resets Sexe to 0.
    SEXE_TYPE = sexeType.left(1);
    const QString code = SEXE_TYPE.toUpper();
    if (code == QLatin1String("F"))
        Sexe = 2;
    else if (code == QLatin1String("M") || code == QLatin1String("G"))
        Sexe = 1;
    else
        Sexe = 0;
}

TEleve::TEleve(int anneeScolaire) : AnneeScolaire(anneeScolaire) {}

// Out of line: the exit permissions' type is complete here.
TEleve::~TEleve() = default;

TSortiesEleve *TEleve::GetSorties()
{
    // The list is built with the ELEVE_ID of this moment, so the identifier must be set before the
    // first call. The pupil keeps ownership of the returned pointer.
    if (!m_sorties)
        m_sorties = std::make_unique<TSortiesEleve>(ELEVE_ID);
    return m_sorties.get();
}

void TEleve::ReleaseSorties()
{
    // Pointers obtained earlier from GetSorties are invalid after this.
    m_sorties.reset();
}

void TEleve::MarqueSortie(TDateTime dateFinAnnee)
{
    // The flag is a stored result, not a live one: call this again after DATE_SORTIE changes. It
    // also clears the flag when the date is zero or falls after the year's end. An exit at 14:00
    // on the last day still counts, since the time is dropped.
    FlgSortie = !DATE_SORTIE.IsZero() && DateOnly(DATE_SORTIE) <= DateOnly(dateFinAnnee);
}

QString TEleve::GetNomMajuscule() const
{
    return UpperCaseName(NOM);
}

QString TEleve::GetNomPrenom() const
{
    // Only the surname is upper-cased; the first name stays as stored.
    return GetNomMajuscule() + QLatin1Char(' ') + PRENOM;
}

QString TEleve::GetMatricule() const
{
    return IsBlank(MATRICULE) ? CTI_ID : MATRICULE;
}

QString TEleve::GetMatriculeCle() const
{
    // The check is added to MATRICULE only; a CTI_ID standing in for it is returned bare.
    return IsBlank(MATRICULE) ? CTI_ID : WithMod97Check(MATRICULE);
}

bool TEleve::IsSansMatricule() const
{
    // A pupil of a year later than the program's current one counts as having no matricule, even
    // when one is stored.
    return (IsBlank(MATRICULE) && IsBlank(CTI_ID)) || AnneeScolaire > GlobalParams.ANNEE;
}

int TEleve::GetAge() const
{
    // Counted from an unknown (zero) birth date the pupil would be over a century old.
    return NAISSANCE_DATE.IsZero() ? 0 : YearsBetween(NAISSANCE_DATE, Clock::Today());
}

bool TEleve::IsMajeur() const
{
    // An unknown birth date counts as a minor.
    return !NAISSANCE_DATE.IsZero() && IsAdult(NAISSANCE_DATE, Clock::Today());
}

QString TEleve::GetLieuNaissance() const
{
    // A blank code, "B" or "BE" in either case means Belgium and gives the place alone; another
    // code is appended, as in "Lille (FR)".
    const QString pays = m_info.CODE_PAYS_NAIS.trimmed();
    if (pays.isEmpty() || pays.compare(QLatin1String("B"), Qt::CaseInsensitive) == 0 ||
        pays.compare(QLatin1String("BE"), Qt::CaseInsensitive) == 0)
        return m_info.LIEU_NAISSANCE;
    return m_info.LIEU_NAISSANCE + QStringLiteral(" (") + pays + QLatin1Char(')');
}

bool TEleve::IsIntegre() const
{
    return DATE_INTEGRATION.Value() > 0;
}

bool TEleve::IsCodeClasseDASPA() const
{
    return CLASSE_CODE.contains(QLatin1String("DASPA"));
}

bool TEleve::IsTroncCommunS1() const
{
    // The class codes below count only from school year 2026 on; the same code in an earlier year
    // answers false.
    if (AnneeScolaire <= 2025)
        return false;
    const QString code = CLASSE_CODE.trimmed();
    return code == QLatin1String("1 DI S1") || code == QLatin1String("S1") || code == QLatin1String("CF4 S1");
}

int TEleve::GetOrganismeId() const
{
    return LitEntierInfoEleve("ORGANISME_ID");
}

namespace EcritureEleve {

// The query must already stand on a row; this neither opens nor moves it.
tEtudeEleve LitEtude(TQuery &q)
{
    // The history reads fewer joined columns than the year's row: a column
    // the query lacks reads empty.
    auto text = [&q](const QString &name) {
        const TField *f = q.FindField(name);
        return f ? f->AsString() : QString();
    };
    auto date = [&q](const QString &name) {
        const TField *f = q.FindField(name);
        return f ? f->AsDateTime() : TDateTime();
    };
    // Goes through the text, so a column holding digits as text reads like a numeric one: " 3 "
    // gives 3, "3A" and NULL give 0.
    auto number = [&text](const QString &name) {
        int n = 0;
        return TryStrToInt(text(name).trimmed(), n) ? n : 0;
    };
    auto t = [&text](const char *name) { return text(QString::fromLatin1(name)); };
    auto d = [&date](const char *name) { return date(QString::fromLatin1(name)); };
    auto n = [&number](const char *name) { return number(QString::fromLatin1(name)); };
    tEtudeEleve e;
    e.ETUDE_ID = n("ETUDE_ID");
    e.ANNEE_SCOLAIRE = n("ANNEE_SCOLAIRE");
    e.ANNEE = t("ANNEE");
    e.DEGRE = t("DEGRE");
    e.INSCRIPTION_DATE = d("INSCRIPTION_DATE");
    e.GRILLE_CODE = t("GRILLE_CODE");
    e.CLASSE_CODE = t("CLASSE_CODE");
    e.SOUS_CLASSE = t("SOUS_CLASSE");
    e.DESCRIPTIF = t("DESCRIPTIF");
    e.CODE_INTEXT = t("CODE_INTEXT");
    e.CODE_RELIGION = t("CODE_RELIGION");
    e.CODE_IMPLANTATION = t("CODE_IMPLANTATION");
    e.CODE_LANGUE = t("CODE_LANGUE");
    e.CODE_LANGUE_2 = t("CODE_LANGUE_2");
    e.CODE_LANGUE_3 = t("CODE_LANGUE_3");
    e.ANCIENNE_ECOLE = t("ANCIENNE_ECOLE");
    e.DATE_SORTIE = d("DATE_SORTIE");
    e.DATE_INS_CLASSE = d("DATE_INS_CLASSE");
    e.DATE_LIBRE = d("DATE_LIBRE");
    e.FlgDateLibre = !e.DATE_LIBRE.IsZero();
    e.FlgDemandeRecouvrement = t("DEMANDE_RECOUVREMENT").trimmed() == QLatin1String("1");
    e.TYPE_ENSEIGNEMENT = static_cast<std::uint8_t>(n("TYPE_ENSEIGNEMENT"));
    e.TYPE_RESULTAT = n("TYPE_RESULTAT");
    e.RESULTAT = n("RESULTAT");
    e.TYPE = t("TYPE");
    e.FORME = t("FORME");
    e.MATURITE = t("MATURITE");
    e.PHASE_SP = t("PHASE_SP");
    // With PHASE_SP blank and the grid's PHASE "P2", Phase is "2" while PHASE_SP stays blank, so
    // the two fields can differ.
    e.Phase = NormalisePhase(IsBlank(e.PHASE_SP) ? t("PHASE") : e.PHASE_SP);
    e.NIVEAU = n("NIVEAU");
    e.CEFA_ANNEE_DEGRE = n("CEFA_ANNEE_DEGRE");
    e.CODE_OPTION_GRP = t("CODE_OPTION_GRP");
    e.HEURE_OPTION_GRP = t("HEURE_OPTION_GRP");
    e.CODE_DOMINANTE = t("CODE_DOMINANTE");
    e.CODE_ETNIC = t("CODE_ETNIC");
    e.TYPE_OPTION_SPECIFIQUE = n("TYPE_OPTION_SPECIFIQUE");
    e.SECTEUR_PROFESS = t("SECTEUR_PROFESS");
    e.GROUPE_PROFESS = t("GROUPE_PROFESS");
    e.METIER = t("METIER");
    e.FlgArticle45 = n("FLG_ARTICLE45") == 1 || e.CLASSE_CODE.contains(QLatin1String("P 45"));
    e.DISPENSE_CG = t("DISPENSE_CG");
    e.IGNORE_AN_PHASE = t("IGNORE_AN_PHASE");
    e.DATE_MAJ = d("DATE_MAJ");
    e.DATE_CERTIFICAT = d("DATE_CERTIFICAT");
    e.DATE_INTEGRATION = d("DATE_INTEGRATION");
    e.FLG_HISTORIQUE = n("FLG_HISTORIQUE");
    e.FlgFondamental = n("FLG_FONDAMENTAL") == 1;
    e.ATTESTATION_ID = n("ATTESTATION_ID");
    e.FORME_SECTION_AUTORISE = n("FORME_SECTION_AUTORISE");
    e.TITULAIRE_ID = n("TITULAIRE_ID");
    e.LIBELLE_OPTION = t("LIBELLE_OPTION");
    e.ECOLE_ID = n("ECOLE_ID");
    e.RESTRICTIONS = t("RESTRICTIONS");
    e.CONSEIL = t("CONSEIL");
    // Column numbers start at 1: index 0 reads RESTRICTION1 and RESTRICTION1_FORMESECTION.
    for (int i = 0; i < 5; ++i) {
        const QString restriction = QStringLiteral("RESTRICTION%1").arg(i + 1);
        const QString conseil = QStringLiteral("CONSEIL%1").arg(i + 1);
        e.RESTRICTION_N[i] = text(restriction);
        e.RESTRICTION_N_FORMESECTION[i] = number(restriction + QStringLiteral("_FORMESECTION"));
        e.CONSEIL_N[i] = text(conseil);
        e.CONSEIL_N_FORMESECTION[i] = number(conseil + QStringLiteral("_FORMESECTION"));
    }
    e.FLG_SOUS_RESERVE = n("FLG_SOUS_RESERVE");
    e.MOTIVATION = t("MOTIVATION");
    e.STAGE_EFFECTUE = n("STAGE_EFFECTUE");
    return e;
}

} // namespace EcritureEleve

tEtudeEleve TEleve::GetEtude()
{
    // The enrolment date is the sign that the record is loaded. A record given to SetEtude without
    // that date is therefore replaced by the stored row at the next call. ELEVE_ID starts at -1,
    // and such a pupil is never looked up.
    if (!m_etude.Value().INSCRIPTION_DATE.IsZero() || ELEVE_ID <= 0)
        return m_etude.Value();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT ETUDES.*, CLASSE.DEGRE, CLASSE.ANNEE, CLASSE.NIVEAU, CLASSE.TYPE_ENSEIGNEMENT, "
        "GRILLE.DESCRIPTIF, GRILLE.PHASE, GRILLE.SECTEUR_PROFESS, GRILLE.GROUPE_PROFESS, GRILLE.METIER, "
        "GRILLE.CODE_DOMINANTE, GRILLE.CODE_OPTION_GRP, GRILLE.HEURE_OPTION_GRP, GRILLE.CODE_ETNIC, "
        "GRILLE.TYPE_OPTION_SPECIFIQUE"));
    // Left joins keep a study row whose grid or class is unknown; the joined fields then read
    // empty or 0.
    q.SQL().Add(QStringLiteral("FROM ETUDES LEFT JOIN GRILLE ON GRILLE.CLASSE_CODE = ETUDES.CLASSE_CODE "
                               "AND GRILLE.GRILLE_CODE = ETUDES.GRILLE_CODE"));
    q.SQL().Add(QStringLiteral("LEFT JOIN CLASSE ON CLASSE.CLASSE_CODE = ETUDES.CLASSE_CODE"));
    q.SQL().Add(
        QStringLiteral("WHERE ETUDES.ELEVE_ID = :iEleveId AND ETUDES.ANNEE_SCOLAIRE = :iAnneeScolaire"));
    // The open row first, then the latest exit, then the latest row: the
    // same choice on every database.
    q.SQL().Add(QStringLiteral("ORDER BY CASE WHEN ETUDES.DATE_SORTIE IS NULL THEN 0 ELSE 1 END, "
                               "ETUDES.DATE_SORTIE DESC, ETUDES.ETUDE_ID DESC"));
    q.ParamByName(QStringLiteral("iEleveId")).SetAsInteger(ELEVE_ID);
    q.ParamByName(QStringLiteral("iAnneeScolaire")).SetAsInteger(AnneeScolaire);
    q.Open();
    if (q.IsEmpty())
        return m_etude.Value();
    // Only the first row is read, so the sort order alone decides between several rows of the
    // year.
    m_etude = EcritureEleve::LitEtude(q);
    return m_etude.Value();
}

// RESULTAT 2 moves the decision to September: June then shows the
// postponement and September the study row's decision.
int TEleve::ResultatJuin(const tEtudeEleve &etude)
{
    // With RESULTAT 2 and TYPE_RESULTAT 1, June gives 3 and September 1. With another RESULTAT,
    // June gives 1 and September 0.
    return etude.RESULTAT == 2 ? 3 : etude.TYPE_RESULTAT;
}

int TEleve::ResultatSeptembre(const tEtudeEleve &etude)
{
    return etude.RESULTAT == 2 ? etude.TYPE_RESULTAT : 0;
}

int TEleve::GetResultatSeptembre()
{
    return ResultatSeptembre(GetEtude());
}

bool TEleve::IsResultatEnAttente()
{
    // One copy serves both tests, so they judge the same row and a row without enrolment date is
    // not queried twice. RESULTAT 2 with TYPE_RESULTAT 0 is pending; so is TYPE_RESULTAT 3 with
    // another RESULTAT.
    const tEtudeEleve etude = GetEtude();
    return ResultatJuin(etude) == 3 && ResultatSeptembre(etude) == 0;
}

QString NormalisePhase(const QString &phase)
{
    // The comparison is case-sensitive: "p1" and unlisted phases come back merely trimmed.
    const QString p = phase.trimmed();
    if (p == QLatin1String("OBS") || p == QLatin1String("P1"))
        return QStringLiteral("1");
    if (p == QLatin1String("P2"))
        return QStringLiteral("2");
    if (p == QLatin1String("P3"))
        return QStringLiteral("3");
    return p;
}

void TEleve::ReleaseDocuments()
{
    // Do not keep a pointer from GetDocuments across this call; ask for the list again.
    Cache.Release(TCacheEleve::Documents);
}

void TEleve::ReleaseBulletins()
{
    Cache.Release(TCacheEleve::Bulletins);
}

void TEleve::ReleaseEvaluations()
{
    Cache.Release(TCacheEleve::Evaluations);
}

void TEleve::ReleaseGarderies()
{
    Cache.Release(TCacheEleve::Garderies);
}

void TEleve::FreeFraisEleve()
{
    Cache.Release(TCacheEleve::FraisEleve);
}

void TEleve::ReleaseRegistreDiscipline()
{
    Cache.Release(TCacheEleve::RegistreDiscipline);
}

void TEleve::ReleaseAbsences()
{
    Cache.Release(TCacheEleve::Absences);
}
