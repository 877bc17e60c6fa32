/*
 * Fills a test school with deliberation results so that every decision code in the table belongs
 * to a known pupil. The build creates the school, then opens one transaction in which report cards
 * are added, decisions are written on the study rows, and grades, remarks, postponements,
 * certificates and an attestation are layered on top. Each pupil touched is recorded in the result
 * under a role such as "3G.admis", and the later steps find their pupil through that role, so the
 * class loop has to finish before them. Grade writers go from pupil and year to a report card,
 * then from the card's class definition and a subject position to a course, which is why cards
 * must exist first.
 */
#include "reportcard/tests/DeliberationFixture.h"

#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "demo/ReportCardsFixture.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QDate>

namespace {

// One decision to hand out. The two numbers go unchanged into TYPE_RESULTAT and RESULTAT of the
// pupil's study row, and also into the result so tests can compare. RESULTAT is 2 for the two
// September roles of 4G, 0 for "4G.libre" and 1 elsewhere.
struct TDecisionFixture
{
    // Read with fromLatin1, so keep roles to plain ASCII; an accented letter in a UTF-8 source
    // would come out as two characters.
    const char *role;
    int typeResultat;
    int resultat;
};

// Present pupils in ELEVE_ID order take the decisions in order.
struct TClasseFixture
{
    // A key of this table rather than always a class code: "1GB" stands for class 1G, subclass B,
    // and is split in DecisionsFixture. The other keys are used as they are, with subclass A.
    const char *classCode;
    QList<TDecisionFixture> decisions;
};

// Together the entries use every typeResultat from 0 to 30 at least once; 1, 3 and 4 appear twice,
// in 3G and in 4G, which gives 34 entries. Removing or renumbering one can leave a code without a
// pupil.
const QList<TClasseFixture> &ClassesFixture()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<TClasseFixture> classes = {
        {"1G",
         {{"1G.2C", 5, 1}, {"1G.1C", 8, 1}, {"1G.CE1D", 11, 1}, {"1G.2CPIA", 14, 1}, {"1G.CEFA", 16, 1}}},
        {"1GB",
         {{"1GB.1S", 6, 1},
          {"1GB.2DIF", 9, 1},
          {"1GB.2DIFC", 12, 1},
          {"1GB.C3D", 13, 1},
          {"1GB.3SDO", 15, 1}}},
        {"2G",
         {{"2G.2S", 7, 1},
          {"2G.CEB", 17, 1},
          {"2G.3TQP", 18, 1},
          {"2G.3SDOP", 19, 1},
          {"2G.frequentation", 22, 1},
          {"2G.C2D", 25, 1}}},
        {"3G", {{"3G.refuse", 4, 1}, {"3G.ajourne", 3, 1}, {"3G.admis", 1, 1}, {"3G.aob", 2, 1}}},
        {"4G",
         {{"4G.admisSeptembre", 1, 2},
          {"4G.refuseSeptembre", 4, 2},
          {"4G.ajourne", 3, 1},
          {"4G.remiseNiveau", 30, 1},
          {"4G.libre", 0, 0}}},
        {"5G",
         {{"5G.formesSections", 10, 1}, {"5G.areo", 24, 1}, {"5G.rapport", 26, 1}, {"5G.derogation", 29, 1}}},
        {"6G",
         {{"6G.reinsertionOrdinaire", 20, 1},
          {"6G.reinsertionSpecial", 21, 1},
          {"6G.epreuve", 23, 1},
          {"6G.DFPC", 27, 1},
          {"6G.progression", 28, 1}}},
    };
    return classes;
}

// The statement must use exactly the placeholders :iAnnee, :sClasse and :sSous and put the id in
// its first column. The order of the list is that of the statement, so callers that pair ids with
// other data need an ORDER BY. No match gives an empty list.
QList<int> IdsFixture(const QString &sql, int annee, const QString &classe, const QString &sousClasse)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ParamByName(QStringLiteral("sClasse")).SetAsString(classe);
    q.ParamByName(QStringLiteral("sSous")).SetAsString(sousClasse);
    QList<int> ids;
    for (q.Open(); !q.Eof(); q.Next())
        ids << q.Fields(0).AsInteger();
    return ids;
}

// Writes a study row's decision columns; the open row of a present pupil,
// the only row of one who left.
void DecisionFixture(int eleveId, int annee, int type, int session, bool quitte)
{
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("UPDATE ETUDES SET TYPE_RESULTAT = :iType, RESULTAT = :iSession WHERE ELEVE_ID = "
                       ":iEleve AND ANNEE_SCOLAIRE = :iAnnee") +
        (quitte ? QString() : QStringLiteral(" AND DATE_SORTIE IS NULL")));
    q.ParamByName(QStringLiteral("iType")).SetAsInteger(type);
    q.ParamByName(QStringLiteral("iSession")).SetAsInteger(session);
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ExecSQL();
}

// The caller supplies the SET fragment and one value per placeholder in it. The names iEleve and
// iAnnee are taken by the WHERE clause and can't be reused in the fragment. Only the open row is
// written, so this suits present pupils and not those who left.
void EtudeFixture(int eleveId, int annee, const QString &colonnes,
                  const QList<QPair<QString, QVariant>> &valeurs)
{
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("UPDATE ETUDES SET ") + colonnes +
        QStringLiteral(" WHERE ELEVE_ID = :iEleve AND ANNEE_SCOLAIRE = :iAnnee AND DATE_SORTIE IS NULL"));
    for (const auto &[nom, valeur] : valeurs) {
        // The type held by the QVariant picks the setter: a literal 6 is bound as an integer, a
        // QDate as a date, and anything else as text. A bool or 64-bit value would therefore be
        // bound as text.
        if (valeur.typeId() == QMetaType::Int)
            q.ParamByName(nom).SetAsInteger(valeur.toInt());
        else if (valeur.typeId() == QMetaType::QDate)
            q.ParamByName(nom).SetAsDateTime(TDateTime::FromDate(valeur.toDate()));
        else
            q.ParamByName(nom).SetAsString(valeur.toString());
    }
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ExecSQL();
}

// Both graded periods of the four subjects.
void CotesFixture(int eleveId, int annee, const QList<QPair<QString, QString>> &cotes)
{
    // List index m becomes subject position m + 1. For "3G.ajourne" the fourth pair {"10", "10,1"}
    // puts 10 in period 1 and 10,1 in period 2 of position 4. Grades are text with a decimal
    // comma.
    for (int m = 0; m < cotes.size(); ++m) {
        SetDeliberationLine(eleveId, annee, 1, m + 1, cotes.at(m).first);
        SetDeliberationLine(eleveId, annee, 2, m + 1, cotes.at(m).second);
    }
}

// Returns the id of the pupil's report card for the year and, when definition isn't null, also
// stores the id of the class definition the card is based on. Throws when the pupil has no card,
// so AddReportCards must have run before.
int CarteFixture(int eleveId, int annee, int *definition)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT BULLETINID, BULLETINCLASSEID FROM BULLETIN_ELEVE WHERE ELEVEID = :iEleve "
                       "AND ANNEESCOLAIRE = :iAnnee"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    if (q.Eof())
        throw Exception(QStringLiteral("Pas de bulletin pour l'élève %1").arg(eleveId));
    if (definition)
        *definition = q.Fields(1).AsInteger();
    return q.Fields(0).AsInteger();
}

// Finds the course at a position by matching study, grid and year between the class definition and
// the class's subjects. The id returned is MATIERESCLASSEID, the one that report card lines hold
// in their MATIEREID column, not the MATIEREID of the MATIERES table.
int CoursFixture(int definition, int position)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT mc.MATIERESCLASSEID FROM MATIERES_CLASSES mc JOIN BULLETIN_CLASSE bc ON bc.CODEETUDE = "
        "mc.CODEETUDE AND bc.CODEGRILLE = mc.CODEGRILLE AND bc.ANNEESCOLAIRE = mc.ANNEESCOLAIRE WHERE "
        "bc.BULLETINCLASSEID = :iDef AND mc.POS = :iPos"));
    q.ParamByName(QStringLiteral("iDef")).SetAsInteger(definition);
    q.ParamByName(QStringLiteral("iPos")).SetAsInteger(position);
    q.Open();
    if (q.Eof())
        throw Exception(QStringLiteral("Pas de cours %1").arg(position));
    return q.Fields(0).AsInteger();
}

// Class and grid are copied from the pupil's open study row, so the pupil must still be present
// that year. The type, result and session given here belong to the certificate and are independent
// of the study row: "6G.reinsertionSpecial" has 21 and 1 there, but 5, 4 and 2 here.
void DiplomeFixture(int eleveId, int annee, int type, int resultat, int session)
{
    TQueryInternal e;
    e.SetRequestLive(false);
    e.SQL().Add(QStringLiteral("SELECT CLASSE_CODE, GRILLE_CODE FROM ETUDES WHERE ELEVE_ID = :iEleve AND "
                               "ANNEE_SCOLAIRE = :iAnnee AND DATE_SORTIE IS NULL"));
    e.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    e.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    e.Open();
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO DIPLOME (DIPLOME_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, "
                               "GRILLE_CODE, TYPE_CERTIFICAT, "
                               "TYPE_RESULTAT, TYPE_SESSION) VALUES (:iId, :iEleve, :iAnnee, :sClasse, "
                               ":sGrille, :iType, :iResultat, "
                               ":iSession)"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(DataModule1->NextCounter(QStringLiteral("DIPLOME")));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ParamByName(QStringLiteral("sClasse")).SetAsString(e.Fields(0).AsString());
    q.ParamByName(QStringLiteral("sGrille")).SetAsString(e.Fields(1).AsString());
    q.ParamByName(QStringLiteral("iType")).SetAsInteger(type);
    q.ParamByName(QStringLiteral("iResultat")).SetAsInteger(resultat);
    q.ParamByName(QStringLiteral("iSession")).SetAsInteger(session);
    q.ExecSQL();
}

// Returns the new id so that a study row can refer to it through ATTESTATION_ID. The session is
// fixed at 1.
int AttestationFixture(const QString &classe, int type, const QString &annexe)
{
    const int id = DataModule1->NextCounter(QStringLiteral("ATTESTATION"));
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("INSERT INTO ATTESTATIONS (ATTESTATION_ID, CODECLASSE, TYPE_RESULTAT, "
                       "LIBELLE_COURT, LIBELLE_OFFICIEL, NUMERO_ANNEXE, SESSION) VALUES (:iId, :sClasse, "
                       ":iType, :sCourt, :sOfficiel, :sAnnexe, 1)"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("sClasse")).SetAsString(classe);
    q.ParamByName(QStringLiteral("iType")).SetAsInteger(type);
    q.ParamByName(QStringLiteral("sCourt")).SetAsString(QStringLiteral("Rapport de compétences (fictif)"));
    q.ParamByName(QStringLiteral("sOfficiel")).SetAsString(QStringLiteral("Rapport de compétences (fictif)"));
    q.ParamByName(QStringLiteral("sAnnexe")).SetAsString(annexe);
    q.ExecSQL();
    return id;
}

void DecisionsFixture(DeliberationFixtureResult &r)
{
    const int annee = r.year;
    for (const TClasseFixture &c : ClassesFixture()) {
        QString code = QString::fromLatin1(c.classCode);
        QString sous = QStringLiteral("A");
        // Both halves of 1G end up with code "1G" and differ only by subclass, so everything
        // below, including the role of those who left, sees the real class code.
        if (code == QLatin1String("1GB")) {
            code = QStringLiteral("1G");
            sous = QStringLiteral("B");
        }
        // Sorting by ELEVE_ID makes the pairing repeatable: the lowest id in 3G always gets
        // "3G.refuse", the next "3G.ajourne".
        const QList<int> presents = IdsFixture(
            QStringLiteral(
                "SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = :iAnnee AND CLASSE_CODE = :sClasse "
                "AND SOUS_CLASSE = :sSous AND DATE_SORTIE IS NULL ORDER BY ELEVE_ID"),
            annee, code, sous);
        // Checked before any decision of this class is written, and it keeps presents.at(i) in
        // range below. 2G, for example, needs six present pupils. Present pupils beyond the number
        // of decisions are left alone and don't appear in the result.
        if (presents.size() < c.decisions.size())
            throw Exception(QStringLiteral("Classe %1 %2 trop petite").arg(code, sous));
        for (int i = 0; i < c.decisions.size(); ++i) {
            const TDecisionFixture &d = c.decisions.at(i);
            DecisionFixture(presents.at(i), annee, d.typeResultat, d.resultat, false);
            r.pupils.append({QString::fromLatin1(d.role), presents.at(i), code, sous, d.typeResultat,
                             d.resultat, false, false});
        }
        // The pupils who left (with no open row in the year).
        const QList<int> partis = IdsFixture(
            QStringLiteral(
                "SELECT ELEVE_ID FROM ETUDES e WHERE e.ANNEE_SCOLAIRE = :iAnnee AND e.CLASSE_CODE = "
                ":sClasse AND e.SOUS_CLASSE = :sSous AND e.DATE_SORTIE IS NOT NULL AND NOT EXISTS "
                "(SELECT 1 FROM ETUDES o WHERE o.ELEVE_ID = e.ELEVE_ID AND o.ANNEE_SCOLAIRE = "
                "e.ANNEE_SCOLAIRE AND o.DATE_SORTIE IS NULL) ORDER BY ELEVE_ID"),
            annee, code, sous);
        for (int id : partis) {
            // Those who left 3G get decision 1 with result 1, the same pair as "3G.admis"; in
            // other classes they get 0 and 0.
            const bool juin = code == QLatin1String("3G");
            DecisionFixture(id, annee, juin ? 1 : 0, juin ? 1 : 0, true);
            // This role isn't unique: those who left 1G A and 1G B, or several from one class, all
            // share "1G.quitte". Use OfClass to reach each of them, since Pupil stops at the
            // first.
            r.pupils.append(
                {code + QStringLiteral(".quitte"), id, code, sous, juin ? 1 : 0, juin ? 1 : 0, true, false});
        }
    }

    // 3G: the thresholds of the failure lists.
    CotesFixture(r.Id("3G.refuse"), annee, {{"9,95", "9,95"}, {"10", "10"}, {"10", "10"}, {"10", "10"}});
    // The plain mean of the four subjects is 39,92 / 4 = 9,98 in period 1 and 40,02 / 4 = 10,005
    // in period 2, so only the last subject moves it across 10.
    CotesFixture(r.Id("3G.ajourne"), annee,
                 {{"9,97", "9,97"}, {"9,97", "9,97"}, {"9,98", "9,98"}, {"10", "10,1"}});
    // Three subjects below 10 but a plain mean of 44 / 4 = 11, which separates a test on single
    // subjects from one on the mean.
    CotesFixture(r.Id("3G.admis"), annee, {{"9", "9"}, {"9", "9"}, {"9", "9"}, {"17", "17"}});
    CotesFixture(r.Id("3G.aob"), annee, {{"9,96", "9,96"}, {"9,96", "9,96"}, {"10", "10"}, {"10", "10,1"}});
    // Postponed subjects 1 and 2 and deferred subject 3 of the June pupil.
    SetDeliberationLine(r.Id("3G.ajourne"), annee, 1, 1, QStringLiteral("9,97"), QString(), true);
    // Each call rewrites the whole line, so the grade set by CotesFixture is repeated here and
    // these calls must come after it. Only period 1 carries the flags.
    SetDeliberationLine(r.Id("3G.ajourne"), annee, 1, 2, QStringLiteral("9,97"), QString(), true);
    SetDeliberationLine(r.Id("3G.ajourne"), annee, 1, 3, QStringLiteral("9,98"), QString(), false, true);
    EtudeFixture(
        r.Id("3G.aob"), annee,
        QStringLiteral("RESTRICTIONS = :sR, CONSEIL = :sC, RESTRICTION1 = :sR1, RESTRICTION1_FORMESECTION "
                       "= :iF1, RESTRICTION2 = :sR2, RESTRICTION2_FORMESECTION = :iF2"),
        {{QStringLiteral("sR"), QStringLiteral("Latin")},
         {QStringLiteral("sC"), QStringLiteral("Revoir les déclinaisons")},
         {QStringLiteral("sR1"), QStringLiteral("Toutes")},
         {QStringLiteral("iF1"), 6},
         {QStringLiteral("sR2"), QStringLiteral("Latin")},
         {QStringLiteral("iF2"), 1}});
    // Remarks of the comment prints.
    SetDeliberationLine(r.Id("3G.admis"), annee, 1, 1, QStringLiteral("9"), QStringLiteral("Bon début"));
    // The 9 repeats the grade already given to this line; leaving it empty would erase it.
    SetDeliberationLine(r.Id("3G.admis"), annee, 2, 2, QStringLiteral("9"), QStringLiteral("Des progrès"));
    SetDeliberationTitularComment(r.Id("3G.admis"), annee, 2, QStringLiteral("Élève sérieux"));
    SetDeliberationTitularComment(r.Id("3G.ajourne"), annee, 1, QStringLiteral("Doit se ressaisir"));

    // 4G: the September session.
    SetDeliberationLine(r.Id("4G.admisSeptembre"), annee, 1, 1, QStringLiteral("8"), QString(), true);
    SetDeliberationLine(r.Id("4G.refuseSeptembre"), annee, 1, 1, QStringLiteral("8"), QString(), true);
    SetDeliberationLine(r.Id("4G.refuseSeptembre"), annee, 1, 2, QStringLiteral("8"), QString(), true);
    SetDeliberationLine(r.Id("4G.ajourne"), annee, 1, 2, QStringLiteral("8"), QString(), true);
    SetDeliberationLine(r.Id("4G.ajourne"), annee, 1, 4, QStringLiteral("8"), QString(), false, true);
    SetDeliberationLine(r.Id("4G.remiseNiveau"), annee, 1, 3, QStringLiteral("8"), QString(), true);
    EtudeFixture(r.Id("4G.libre"), annee, QStringLiteral("DATE_LIBRE = :dLibre"),
                 {{QStringLiteral("dLibre"), QDate(annee, 10, 1)}});
    // Mirrors in the result the DATE_LIBRE just written, because the record was added in the class
    // loop before that date was set.
    for (DeliberationPupil &p : r.pupils)
        if (p.role == QLatin1String("4G.libre"))
            p.libre = true;

    // 5G: forms and sections, ARéO, attestation.
    EtudeFixture(r.Id("5G.formesSections"), annee, QStringLiteral("FORME_SECTION_AUTORISE = :iBits"),
                 {{QStringLiteral("iBits"), (1 << 1) | (1 << 3)}});
    EtudeFixture(r.Id("5G.areo"), annee,
                 QStringLiteral("CONSEIL1 = :sO1, CONSEIL1_FORMESECTION = :iF1, CONSEIL2 = :sO2, "
                                "CONSEIL2_FORMESECTION = :iF2"),
                 {{QStringLiteral("sO1"), QStringLiteral("Sciences économiques")},
                  {QStringLiteral("iF1"), 1},
                  {QStringLiteral("sO2"), QStringLiteral("Toutes")},
                  {QStringLiteral("iF2"), 4}});
    r.annexNumber = QStringLiteral("Annexe 23");
    // Type 26 is the decision code of "5G.rapport", and the attestation has to be created before
    // that pupil's row can store its id.
    r.annexAttestationId = AttestationFixture(QStringLiteral("5G"), 26, r.annexNumber);
    EtudeFixture(r.Id("5G.rapport"), annee, QStringLiteral("ATTESTATION_ID = :iAtt, MOTIVATION = :sMotif"),
                 {{QStringLiteral("iAtt"), r.annexAttestationId},
                  {QStringLiteral("sMotif"), QStringLiteral("Projet d'orientation à construire")}});

    // 6G: certificates (qualification, management, complementary competences).
    DiplomeFixture(r.Id("6G.reinsertionOrdinaire"), annee, 4, 1, 1);
    DiplomeFixture(r.Id("6G.reinsertionSpecial"), annee, 5, 4, 2);
    DiplomeFixture(r.Id("6G.epreuve"), annee, 6, 3, 1);
}

// Returns the official labels of the first four subjects in the order of subjectIds, or fewer when
// the school has fewer.
QStringList LibellesFixture(const SchoolFixtureResult &school)
{
    QStringList libelles;
    for (int i = 0; i < 4 && i < school.subjectIds.size(); ++i) {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT LIBELLE_OFFICIEL FROM MATIERES WHERE MATIEREID = :iId"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(school.subjectIds.at(i));
        q.Open();
        libelles << q.Fields(0).AsString();
    }
    return libelles;
}

} // namespace

// Roles are compared exactly, case included, and the first match wins. An unknown role throws, so
// a typing error in a test shows up at once. The reference points into pupils and is valid only
// while that list is unchanged.
const DeliberationPupil &DeliberationFixtureResult::Pupil(const QString &role) const
{
    for (const DeliberationPupil &p : pupils)
        if (p.role == role)
            return p;
    throw Exception(QStringLiteral("Rôle inconnu : %1").arg(role));
}

// Takes the real code and subclass, so the pupils of the "1GB" entry are found with "1G" and "B".
// Those who left are included. The pointers refer to elements of pupils and must not outlive this
// result or a change to its list.
QList<const DeliberationPupil *> DeliberationFixtureResult::OfClass(const QString &classCode,
                                                                    const QString &subClass) const
{
    QList<const DeliberationPupil *> liste;
    for (const DeliberationPupil &p : pupils)
        if (p.classCode == classCode && p.subClass == subClass)
            liste << &p;
    return liste;
}

// Replaces grade, remark and both flags of one existing line together; whatever the caller leaves
// empty or false is cleared, not kept. Throws when the pupil has no card or the position has no
// course.
void SetDeliberationLine(int eleveId, int year, int period, int position, const QString &cote,
                         const QString &remarque, bool ajourne, bool differe)
{
    int definition = 0;
    const int carte = CarteFixture(eleveId, year, &definition);
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = :sCote, REMARQUE1 = :sRem, REMARQUES = "
                       ":sRem2, AJOURNE = :sAj, DIFFERE = :sDiff WHERE BULLETINID = :iCarte AND "
                       "PERIODE_NUM = :iNum AND MATIEREID = :iCours"));
    // Empty text clears the parameter instead of binding an empty string. The flags use this too:
    // "1" when set, cleared when not.
    auto texte = [&q](const char *nom, const QString &v) {
        if (v.isEmpty())
            q.ParamByName(QString::fromLatin1(nom)).Clear();
        else
            q.ParamByName(QString::fromLatin1(nom)).SetAsString(v);
    };
    texte("sCote", cote);
    texte("sRem", remarque);
    // The same remark goes to REMARQUE1 and REMARQUES, each through its own placeholder.
    texte("sRem2", remarque);
    texte("sAj", ajourne ? QStringLiteral("1") : QString());
    texte("sDiff", differe ? QStringLiteral("1") : QString());
    q.ParamByName(QStringLiteral("iCarte")).SetAsInteger(carte);
    q.ParamByName(QStringLiteral("iNum")).SetAsInteger(period);
    q.ParamByName(QStringLiteral("iCours")).SetAsInteger(CoursFixture(definition, position));
    q.ExecSQL();
}

// Writes the comment on the card's period as a whole, not on a subject line, so no class
// definition is needed and CarteFixture gets a null pointer.
void SetDeliberationTitularComment(int eleveId, int year, int period, const QString &commentaire)
{
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("UPDATE BULLETIN_ELEVE_PERIODE SET REMCOMPETTRANSVERS = :sCom WHERE BULLETINID = "
                       ":iCarte AND PERIODE_NUM = :iNum"));
    q.ParamByName(QStringLiteral("sCom")).SetAsString(commentaire);
    q.ParamByName(QStringLiteral("iCarte")).SetAsInteger(CarteFixture(eleveId, year, nullptr));
    q.ParamByName(QStringLiteral("iNum")).SetAsInteger(period);
    q.ExecSQL();
}

DeliberationFixtureResult BuildDeliberationFixture(int year)
{
    DeliberationFixtureResult r;
    r.year = year;
    // Runs before the transaction starts, so the rollback below isn't what would undo the school.
    // The 60 pupils have to leave enough present ones in each class for the decision table.
    r.school = BuildSchoolFixture({.students = 60, .year = year});
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    try {
        AddReportCards(r.school);
        // Needs the cards from the step before, since grades and remarks are updates of existing
        // card rows.
        DecisionsFixture(r);
        r.subjectLabels = LibellesFixture(r.school);
        db->Commit();
    } catch (...) {
        db->Rollback();
        // Passes the original exception on after the rollback, so the test sees the real cause,
        // such as a class that is too small.
        throw;
    }
    return r;
}
