/*
 * Turns a selection of classes and pupils into the data printed for the deliberation: results
 * lists by class or by year, the teachers' list and the competence report. ListesDeliberation
 * resolves keys and ids into objects, ControleSelectionDeliberation gives the message that blocks
 * an empty selection, and the Build functions then fill a TReportDataTree or a
 * TDocumentDeliberation with "name=value" fields. The pupil's study row decides the wording, and
 * his card is read where subjects or teachers are needed. The Build functions release a pupil's
 * card once his line is made, except for the pupil on display, so nothing taken from a card may be
 * kept past that point.
 */
#include "reportcard/DocumentsDeliberation.h"

#include "core/BulletinModelFamilies.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Collation.h"
#include "documents/ReportFields.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TQuery.h"
#include "reportcard/BulletinDocuments.h"
#include "reportcard/DecisionsFinAnnee.h"
#include "reportcard/ListesDeliberation.h"
#include "reportcard/ModelesDeliberation.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

const QString kCrLfDoc = QStringLiteral("\r\n");

// Compares the position of the first "=" with the length of the name, so "Nom" does not match
// "NomDir=..."; case is ignored. The first match wins and the value may itself contain "=". An
// absent field and an empty one both give an empty string.
QString ValeurChamp(const QStringList &champs, const QString &nom)
{
    for (const QString &l : champs) {
        const int eq = l.indexOf(QLatin1Char('='));
        if (eq == nom.size() && l.startsWith(nom, Qt::CaseInsensitive))
            return l.mid(eq + 1);
    }
    return QString();
}

// The first period of the card (its lines are one per class subject).
TBulletinElevePeriode *PremierePeriodeDoc(TBulletinEleve &bulletin)
{
    // Null when the card has no period list or an empty one, so callers test the result before
    // walking the subjects.
    TBulletinElevePeriodes *periodes = bulletin.GetPeriodes();
    return periodes && periodes->Count() > 0 ? periodes->GetItem(0) : nullptr;
}

// The subject's official label comes first; the line's own label serves when the class subject or
// its subject is missing, or when the official label is empty.
QString LibelleOfficielLigne(const TBulletinEleveMatiere &ligne)
{
    const TMatiereClasse *mc = ligne.GetMatiereClasse();
    if (mc && mc->Matiere && !mc->Matiere->LIBELLE_OFFICIEL.isEmpty())
        return mc->Matiere->LIBELLE_OFFICIEL;
    return ligne.GetLibelleMatiere();
}

// The card without raising: null when the pupil has none or it cannot be read.
TBulletinEleve *BulletinSansErreur(TEleve &eleve)
{
    // Callers treat an unreadable card like a missing one: the pupil stays in the document, with
    // his subject texts empty.
    try {
        return eleve.GetBulletin();
    } catch (const std::exception &) {
        return nullptr;
    }
}

QString SexeEleve(const TEleve &eleve)
{
    return eleve.GetInfo().SEXE_TYPE.left(1);
}

// School fields shared by the two results lists. AnneeScolaire is the first calendar year, so for
// 2023 the second session prints "15 septembre 2024" and "SEPTEMBRE 2024", both fixed texts, while
// the first prints the school's own end date and "JUIN 2024".
void PoseEcoleListe(QStringList &v, const TContexteDocuments &c, const TIdentiteEcole &id)
{
    const int annee2 = c.Ecole->AnneeScolaire + 1;
    SetReportField(v, QStringLiteral("NomEcoleFull"), id.NomOfficiel);
    if (c.Session == 2) {
        SetReportField(v, QStringLiteral("DateFinAnnee"),
                       QStringLiteral("15 septembre ") + QString::number(annee2));
        SetReportField(v, QStringLiteral("DateResultat"),
                       QStringLiteral("SEPTEMBRE ") + QString::number(annee2));
    } else {
        SetReportField(v, QStringLiteral("DateFinAnnee"), DateDocument(c.Ecole->GetDateFinAnnee(), true));
        SetReportField(v, QStringLiteral("DateResultat"), QStringLiteral("JUIN ") + QString::number(annee2));
    }
    SetReportField(v, QStringLiteral("NomDir"), NomMajusculeAscii(id.NomDirection));
    SetReportField(v, QStringLiteral("PrenomDir"), id.PrenomDirection);
    // Only the value 2 selects the feminine forms; any other value, including one that could not
    // be read as a number, prints "M" and "Le".
    SetReportField(v, QStringLiteral("SexeDir"),
                   id.SexeDirection == 2 ? QStringLiteral("F") : QStringLiteral("M"));
    SetReportField(v, QStringLiteral("ArtSex"),
                   id.SexeDirection == 2 ? QStringLiteral("La") : QStringLiteral("Le"));
}

// The result line of one pupil (step 3 of the results list).
// The line reads the card for the postponed subjects.
bool LigneResultatLitCarte(const tEtudeEleve &etude)
{
    // Used twice, and both uses must agree: BuildListeResultats marks with it the pupils whose
    // card will be needed, and LigneResultat opens the card under the same condition. With
    // NO_AJOURNE set, neither happens.
    return (etude.TYPE_RESULTAT == 3 || etude.TYPE_RESULTAT == 30) && !GlobalParams.NO_AJOURNE;
}

// Builds the fields of one pupil: identity and result label first, then a detail that depends on
// the result code. bDetail is set to "1" only in the branches that also fill ResAjour; the other
// codes leave it out.
QStringList LigneResultat(const TContexteDocuments &c, TEleve &eleve)
{
    const tEtudeEleve etude = eleve.GetEtude();
    QStringList l;
    SetReportField(l, QStringLiteral("Nom"), eleve.NOM.toUpper());
    SetReportField(l, QStringLiteral("Prenom"), eleve.PRENOM);
    SetReportField(l, QStringLiteral("Matricule"), eleve.GetMatriculeCle());
    SetReportField(l, QStringLiteral("Sexe"), SexeEleve(eleve));
    const int code = etude.TYPE_RESULTAT;
    SetReportField(l, QStringLiteral("TypeResultat"), QString::number(code));
    // Code 0 has no entry in ResultLabelLong and would print nothing, so a pupil with a free date
    // gets his own label here.
    if (code == 0 && etude.FlgDateLibre)
        SetReportField(l, QStringLiteral("Resultat"), QStringLiteral("Élève libre"));
    else
        SetReportField(l, QStringLiteral("Resultat"), ResultLabelLong(code, SexeEleve(eleve)));
    // ResAjour takes one CR LF-ended line per postponed subject. A subject that is both AJOURNE
    // and DIFFERE appears twice, the second time with " (différé)". Without a readable card the
    // text stays empty, but bDetail is still "1".
    if (LigneResultatLitCarte(etude)) {
        QString ajour;
        if (TBulletinEleve *b = BulletinSansErreur(eleve))
            if (TBulletinElevePeriode *p = PremierePeriodeDoc(*b))
                for (int i = 0; i < p->GetMatieres()->Count(); ++i) {
                    const TBulletinEleveMatiere *ligne = p->GetMatieres()->GetItem(i);
                    if (ligne->AJOURNE)
                        ajour += LibelleOfficielLigne(*ligne) + kCrLfDoc;
                    if (ligne->DIFFERE)
                        ajour += LibelleOfficielLigne(*ligne) + QStringLiteral(" (différé)") + kCrLfDoc;
                }
        SetReportField(l, QStringLiteral("bDetail"), QStringLiteral("1"));
        // School years before 2016 print the free text typed in RESTRICTIONS and, when it is not
        // blank, the council's advice. Later years compose the text from the study row's separate
        // restrictions in the next branch, so the order of these two tests matters: the second has
        // no year condition.
        SetReportField(l, QStringLiteral("ResAjour"), ajour);
    } else if (code == 2 && c.Ecole->AnneeScolaire < 2016) {
        SetReportField(l, QStringLiteral("bDetail"), QStringLiteral("1"));
        QString ajour = PhraseAOB + QLatin1Char(' ') + etude.RESTRICTIONS;
        SetReportField(l, QStringLiteral("ResAOB"), etude.RESTRICTIONS);
        if (!etude.CONSEIL.trimmed().isEmpty()) {
            const QString avis = QStringLiteral("Avis du conseil de classe: ") + etude.CONSEIL;
            ajour += kCrLfDoc + avis;
            SetReportField(l, QStringLiteral("ResAOBConseil"), avis);
        }
        SetReportField(l, QStringLiteral("ResAjour"), ajour);
    } else if (code == 2) {
        const QString texte = TexteRestrictions(etude, false);
        SetReportField(l, QStringLiteral("bDetail"), QStringLiteral("1"));
        SetReportField(l, QStringLiteral("ResAjour"), PhraseAOB + QLatin1Char(' ') + texte);
        SetReportField(l, QStringLiteral("ResAOB"), texte);
    } else if (code == 10) {
        SetReportField(l, QStringLiteral("bDetail"), QStringLiteral("1"));
        // FORME_SECTION_AUTORISE is a bit set where form-section i is bit i: sections 2 and 6 give
        // 4 + 64 = 68, printed as their two names joined by ", ".
        SetReportField(l, QStringLiteral("ResAjour"), TexteFormesSections(etude.FORME_SECTION_AUTORISE));
    } else if (code == 1 || code == 13) {
        const int type = eleve.Classe ? eleve.Classe->TypeEnseignement : 0;
        // bClasseSup is "0" when there is no higher class to move to: year 7 whatever the teaching
        // type, or year 6 in types 1, 3 and 4. Year 6 in type 2 therefore gives "1", and so does
        // year 6 for a pupil without a class, whose type counts as 0.
        const bool fin = (etude.NIVEAU == 6 && (type == 1 || type == 3 || type == 4)) || etude.NIVEAU == 7;
        SetReportField(l, QStringLiteral("bClasseSup"), fin ? QStringLiteral("0") : QStringLiteral("1"));
    }
    return l;
}

} // namespace

// ------------------------------------------------------------ records

void TNoeudDocument::Pose(const QString &nom, const QString &valeur)
{
    SetReportField(Champs, nom, valeur);
}

QString TNoeudDocument::Champ(const QString &nom) const
{
    return ValeurChamp(Champs, nom);
}

void TDocumentDeliberation::Pose(const QString &nom, const QString &valeur)
{
    SetReportField(Variables, nom, valeur);
}

// Most of the identity comes from the parameters already in memory; the school number and the
// head's title code are queried from PARAM.
TIdentiteEcole TIdentiteEcole::DepuisParametres()
{
    TIdentiteEcole e;
    e.NomOfficiel = GlobalParams.NOM_OFFIC;
    e.Rue = GlobalParams.ADRS_ECOLE;
    e.CodePostal = GlobalParams.CP_ECOLE;
    e.Localite = GlobalParams.LOCA_ECOLE;
    e.NomDirection = GlobalParams.DIR_NOM;
    e.PrenomDirection = GlobalParams.DIR_PRENOM;
    // Without the data module no query is possible: the number and SexeDirection keep the defaults
    // of TIdentiteEcole.
    if (!DataModule1)
        return e;
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT CODE_PARAM, VALEUR FROM PARAM WHERE CODE_PARAM IN (:c1, :c2)"));
    q.ParamByName(QStringLiteral("c1")).SetAsString(QStringLiteral("NUM_ECOLE"));
    q.ParamByName(QStringLiteral("c2")).SetAsString(QStringLiteral("DIR_TITRE"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        // Trimmed before the comparison, so that padding in the column does not send the NUM_ECOLE
        // row to the else branch. That branch relies on the WHERE clause letting through only two
        // codes; adding a third one there needs its own test here.
        const QString code = q.Fields(0).AsString().trimmed();
        if (code == QLatin1String("NUM_ECOLE"))
            e.Numero = q.Fields(1).AsString();
        else
            e.SexeDirection = q.Fields(1).AsString().trimmed().toInt();
    }
    return e;
}

// French long date, such as "5 juin 2024", or "05 juin 2024" with deuxChiffres. A zero or invalid
// date gives an empty string, so an unknown birth date prints as blank.
QString DateDocument(TDateTime date, bool deuxChiffres)
{
    static const char *const mois[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                       "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    if (date.IsZero())
        return QString();
    const QDate d = date.ToDate();
    if (!d.isValid())
        return QString();
    const QString jour =
        deuxChiffres ? QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0')) : QString::number(d.day());
    // QDate counts months from 1 and the table from 0. The names are UTF-8 literals, hence
    // fromUtf8 for "février", "août" and "décembre".
    return jour + QLatin1Char(' ') + QString::fromUtf8(mois[d.month() - 1]) + QLatin1Char(' ') +
           QString::number(d.year());
}

// Puts the weekday before DateDocument's text: 28 June 2024 has dayOfWeek 5, so jours[4] gives
// "vendredi 28 juin 2024". Qt numbers Monday as 1, which is why the table starts with "lundi".
QString DateDocumentJour(TDateTime date)
{
    static const char *const jours[] = {"lundi",    "mardi",  "mercredi", "jeudi",
                                        "vendredi", "samedi", "dimanche"};
    const QDate d = date.ToDate();
    if (date.IsZero() || !d.isValid())
        return QString();
    return QString::fromUtf8(jours[d.dayOfWeek() - 1]) + QLatin1Char(' ') + DateDocument(date);
}

// Keeps only A to Z after uppercasing: spaces, hyphens and apostrophes go, and accented letters
// are dropped rather than replaced by their base letter, so "Le Pré" becomes "LEPR".
QString NomMajusculeAscii(const QString &nom)
{
    QString r;
    for (const QChar ch : nom.toUpper())
        if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
            r += ch;
    return r;
}

// ------------------------------------------------------------ texts

const QString PhraseAOB = QStringLiteral(
    "est admis dans la classe supérieure sauf pour le(s) forme(s) d'enseignement suivante(s):");

// Label of a result code in the pupil's gender. "M" and "G" both select the masculine, "F" the
// feminine, and only the first letter counts. Any other sex, even an empty one, gives no label at
// all, so a result can print blank although its code is valid.
QString ResultLabelLong(int code, const QString &sexe)
{
    struct TLibelle
    {
        const char *masculin;
        const char *feminin; // null: the same
    };
    // Indexed directly by the result code: the empty first entry holds place 0, and the last one
    // is 30. The order is therefore part of the data; a new code goes at the end, together with
    // the upper bound tested below.
    static const TLibelle libelles[] = {
        {"", nullptr},
        {"Admis", "Admise"},
        {"Admis avec restrictions", "Admise avec restrictions"},
        {"Ajourné", "Ajournée"},
        {"Refusé", "Refusée"},
        {"Admis en 2e année commune", "Admise en 2e année commune"},
        {"Orienté vers la 1re année complémentaire", "Orientée vers la 1ère année complémentaire"},
        {"Orienté vers la 2e année supplémentaire", "Orientée vers la 2e année supplémentaire"},
        {"Admis en 1ère année commune", "Admise en 1re année commune"},
        {"Admis en 2e année différenciée", "Admise en 2e année différenciée"},
        {"Orienté en 3e année dans les formes et sections",
         "Orientée en 3e année dans les formes et sections"},
        {"Réussite du 1er degré", nullptr},
        {"Admis en 2e année différenciée supplémentaire", "Admise en 2e année différenciée supplémentaire"},
        {"Orienté vers la C3D", "Orientée vers la C3D"},
        {"Admis en 2e année commune avec PIA", "Admise en 2e année commune avec PIA"},
        {"Orienté vers la 3e SDO", "Orientée vers la 3e SDO"},
        {"Orienté vers l'enseignement en alternance", "Orientée vers l'enseignement en alternance"},
        {"Obtient le CEB après analyse de son dossier", nullptr},
        {"Orienté vers la 3e TQ ou la 3e professionnelle", "Orientée vers la 3e TQ ou la 3e professionnelle"},
        {"Orienté vers une 3e SDO ou une 3e professionnelle",
         "Orientée vers une 3e SDO ou une 3e professionnelle"},
        {"Attest. de réinsertion dans l'enseignement ordinaire", nullptr},
        {"Attest. de réinsertion dans l'enseignement spécialisé", nullptr},
        {"Attestation de fréquentation", nullptr},
        {"Epreuve de remise à niveau", nullptr},
        {"Réorienté", "Réorientée"},
        {"Orienté vers la C2D", "Orientée vers la C2D"},
        {"Reçoit un rapport de compétence", nullptr},
        {"Orienté vers le dispositif de fin de parcours compl.",
         "Orientée vers le dispositif de fin de parcours compl."},
        {"Progression normale", nullptr},
        {"Dérogation pour recommencer une 5e année", nullptr},
        {"Epreuve de remise à niveau", nullptr},
    };
    if (code < 1 || code > 30)
        return QString();
    const QString s = sexe.left(1).toUpper();
    if (s == QLatin1String("M") || s == QLatin1String("G"))
        return QString::fromUtf8(libelles[code].masculin);
    // A null feminine means the wording does not vary: code 11 prints "Réussite du 1er degré" for
    // both.
    if (s == QLatin1String("F"))
        return QString::fromUtf8(libelles[code].feminin ? libelles[code].feminin : libelles[code].masculin);
    return QString();
}

// Wording of a class code for the competence report. The lookup is exact, spaces and case
// included, and two codings of the same class can share a phrase, as "G12" and "1 D1 2C" do. A
// code not in the table gives an empty string.
QString ClassePhrase(const QString &codeClasse)
{
    static const QMap<QString, QString> phrases = {
        {QStringLiteral("G11OB"), QStringLiteral("la première année commune")},
        {QStringLiteral("1 D1 1C"), QStringLiteral("la première année commune")},
        {QStringLiteral("G12"), QStringLiteral("la deuxième année commune")},
        {QStringLiteral("1 D1 2C"), QStringLiteral("la deuxième année commune")},
        {QStringLiteral("G11AD"), QStringLiteral("la première année différenciée")},
        {QStringLiteral("1 D1 1D"), QStringLiteral("la première année différenciée")},
        {QStringLiteral("P12"), QStringLiteral("la deuxième année différenciée")},
        {QStringLiteral("1 D1 2D"), QStringLiteral("la deuxième année différenciée")},
        {QStringLiteral("G11OC"),
         QStringLiteral("l'année complémentaire organisée à l'issue de la première année")},
        {QStringLiteral("G13"),
         QStringLiteral("l'année complémentaire organisée à l'issue de la deuxième année")},
        {QStringLiteral("1 D1 2S"),
         QStringLiteral("l'année supplémentaire organisée à l'issue de la deuxième année")},
        {QStringLiteral("2DS"), QStringLiteral("l'année différenciée supplémentaire")},
        {QStringLiteral("1 D1 2DS"), QStringLiteral("l'année différenciée supplémentaire")},
        {QStringLiteral("3SDO"), QStringLiteral("la troisième année de différenciation et d'orientation")},
        {QStringLiteral("1 D2 3 SDO"),
         QStringLiteral("la troisième année de différenciation et d'orientation")},
    };
    return phrases.value(codeClasse);
}

// ------------------------------------------------------------ working lists

void ListesDeliberation(const TEcole &ecole, const QStringList &clesClasses, const QStringList &elevesClasses,
                        const QStringList &eleves, QList<TClasse *> &classes, QList<TEleve *> &listeEleves)
{
    // Both result lists are emptied first, then filled without duplicates. Pupils that come with a
    // class go in before those chosen individually, and the order of the two id lists is kept.
    classes.clear();
    listeEleves.clear();
    // An id that is not a number, or that the school does not know, is skipped and yields null. A
    // pupil already listed is not added again but is still returned, so that one who was also
    // chosen individually counts as such below.
    auto ajouteEleve = [&](const QString &id) {
        bool ok = false;
        const int n = id.trimmed().toInt(&ok);
        TEleve *e = ok ? ecole.GetEleveById(n) : nullptr;
        if (e && !listeEleves.contains(e))
            listeEleves << e;
        return e;
    };
    for (const QString &id : elevesClasses)
        ajouteEleve(id);
    // Only the individually chosen pupils are remembered here, because only they bring their class
    // along; the pupils of elevesClasses do not add a class by themselves.
    QList<TEleve *> choisis;
    for (const QString &id : eleves)
        if (TEleve *e = ajouteEleve(id))
            choisis << e;
    for (const QString &cle : clesClasses)
        if (TClasse *c = ecole.GetClasseByKey(cle); c && !classes.contains(c))
            classes << c;
    // Comes after the class keys so that the explicitly chosen classes keep the front of the list;
    // a pupil without a class adds none.
    for (TEleve *e : choisis)
        if (e->Classe && !classes.contains(e->Classe))
            classes << e->Classe;
}

// Entries 2 to 15 work on classes; 0, 1 and 16 need only pupils.
bool EntreeDeliberationParClasses(int index)
{
    return index >= 2 && index <= 15;
}

// An empty result means the selection is acceptable or the index is outside 0 to 16. For an entry
// that works by classes, the missing class is reported before the missing pupil, so with neither
// chosen the user sees the class message.
QString ControleSelectionDeliberation(int index, int nbClasses, int nbEleves)
{
    if (index < 0 || index > 16)
        return QString();
    if (EntreeDeliberationParClasses(index) && nbClasses == 0)
        return MessageSelectionClasses;
    if (nbEleves == 0)
        return MessageAucunEleve;
    return QString();
}

// Counting nodes is not enough: the results lists add a node for a class or a year even when no
// pupil was kept in it, so only lines show that there is something to print.
bool ArbreAvecLignes(const TReportDataTree &arbre)
{
    for (int i = 0; i < arbre.Count(); ++i)
        if (arbre.Node(i).LineCount() > 0)
            return true;
    return false;
}

void LibereBulletinsEleve(const TContexteDocuments &contexte, TEleve &eleve)
{
    // The displayed pupil keeps his card because it is still in use outside the list being built.
    // For the others this must come after the last use of the card and its lines.
    if (&eleve != contexte.EleveAffiche)
        eleve.ReleaseBulletins();
}

// Runs the steps in order, giving action the pupils one after another and releasing each card
// behind it. The cards needed are listed in a first pass, so that avance knows the whole sequence
// before the first step runs.
void ParcoursListe(const TContexteDocuments &contexte, const QList<TPasListe> &pas,
                   const std::function<void(const TPasListe &)> &action)
{
    QList<TEleve *> cartes;
    QList<qsizetype> rangs;
    rangs.reserve(pas.size());
    for (const TPasListe &p : pas) {
        // A step counts as a card to read only if it has a pupil, asks for the card and is not the
        // displayed pupil, whose card is kept. For pupils A with card, B without and C with card,
        // cartes is A, C and rangs is 0, -1, 1.
        const bool lue = p.eleve && p.carte && p.eleve != contexte.EleveAffiche;
        rangs << (lue ? cartes.size() : -1);
        if (lue)
            cartes << p.eleve;
    }
    TCartesEnAvance avance(cartes);
    for (qsizetype i = 0; i < pas.size(); ++i) {
        // avance counts in ranks of cartes, not in steps, and must be told before action asks for
        // that card.
        if (rangs[i] >= 0)
            avance.Avant(rangs[i]);
        action(pas[i]);
        if (pas[i].eleve)
            LibereBulletinsEleve(contexte, *pas[i].eleve);
    }
}

// ------------------------------------------------------------ lists

TReportDataTree BuildListeResultats(const TContexteDocuments &c, const QList<TClasse *> &classes,
                                    const QList<TEleve *> &eleves)
{
    // The list is first laid out as flat steps, each class giving its kept pupils and then a
    // closing step without a pupil; ParcoursListe then turns the steps into nodes. Pupils follow
    // the class's order, not that of the selection, and those who have left are skipped.
    TReportDataTree arbre;
    PoseEcoleListe(arbre.Variables, c, TIdentiteEcole::DepuisParametres());
    const QSet<const TEleve *> choisis(eleves.cbegin(), eleves.cend());
    QList<TPasListe> pas;
    for (TClasse *classe : classes) {
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (!e || e->FlgSortie || !choisis.contains(e))
                continue;
            const tEtudeEleve etude = e->GetEtude();
            // RESULTAT must match the session being printed: in session 2 a pupil with RESULTAT 1
            // is left out. A free pupil with no result code yet is kept in both sessions.
            const bool retenu = (c.Session == 1 && etude.RESULTAT == 1) ||
                                (c.Session == 2 && etude.RESULTAT == 2) ||
                                (etude.FlgDateLibre && etude.TYPE_RESULTAT == 0);
            if (retenu)
                pas.append({classe, e, LigneResultatLitCarte(etude)});
        }
        // Added even when no pupil was kept, so the class still gets its node. It must follow the
        // class's pupils, since it is what closes their node.
        pas.append({classe, nullptr, false});
    }
    // Shared by successive steps: pupils add their line to it, then the class step names it,
    // stores it and starts a fresh one. Without that reset, the next class would repeat these
    // lines.
    TReportDataNode noeud;
    ParcoursListe(c, pas, [&](const TPasListe &p) {
        if (p.eleve) {
            noeud.AddLigne(LigneResultat(c, *p.eleve));
            return;
        }
        SetReportField(noeud.Values, QStringLiteral("Orientation"), p.classe->GetLibelle());
        arbre.AddNode(noeud);
        noeud = TReportDataNode();
    });
    return arbre;
}

// Same pupil lines as BuildListeResultats, but grouped by year of study and sorted by name across
// the classes. The session filter differs too: session 1 takes the selected pupils whatever their
// RESULTAT.
TReportDataTree BuildListeResultatsParNiveau(const TContexteDocuments &c, const QList<TClasse *> &classes,
                                             const QList<TEleve *> &eleves)
{
    TReportDataTree arbre;
    PoseEcoleListe(arbre.Variables, c, TIdentiteEcole::DepuisParametres());
    struct TGroupeNiveau
    {
        QString libelle;
        QList<QPair<QString, TEleve *>> eleves;
    };
    QList<TGroupeNiveau> groupes;
    int niveauPrecedent = -1;
    for (TClasse *classe : classes) {
        // A group opens when the level differs from the previous class's, so classes should arrive
        // ordered by level: levels 3, 3, 4 give two groups, whereas 3, 4, 3 give three, two of
        // them with the same label.
        if (groupes.isEmpty() || classe->Niveau != niveauPrecedent)
            groupes.append({LevelLabel(classe->Niveau), {}});
        niveauPrecedent = classe->Niveau;
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (!e || e->FlgSortie)
                continue;
            if (c.Session == 2 && e->GetEtude().RESULTAT != 2)
                continue;
            // The name is stored beside the pupil so that the sort compares ready texts instead of
            // asking for them at each comparison.
            groupes.last().eleves.append({e->GetNomPrenom(), e});
        }
    }
    // As the tree view sorts: the year nodes by text, each one's pupils by name.
    std::stable_sort(groupes.begin(), groupes.end(), [](const TGroupeNiveau &a, const TGroupeNiveau &b) {
        return CompareTextLocale(a.libelle, b.libelle, Qt::CaseInsensitive) < 0;
    });
    const QSet<const TEleve *> choisis(eleves.cbegin(), eleves.cend());
    for (TGroupeNiveau &g : groupes) {
        std::stable_sort(g.eleves.begin(), g.eleves.end(), [](const auto &a, const auto &b) {
            return CompareTextLocale(a.first, b.first, Qt::CaseInsensitive) < 0;
        });
        TReportDataNode noeud;
        SetReportField(noeud.Values, QStringLiteral("Orientation"), g.libelle);
        for (const auto &p : g.eleves) {
            // The selection is applied only after grouping and sorting, so a year in which no
            // pupil is selected still produces a node, without lines.
            if (!choisis.contains(p.second))
                continue;
            noeud.AddLigne(LigneResultat(c, *p.second));
            LibereBulletinsEleve(c, *p.second);
        }
        arbre.AddNode(noeud);
    }
    return arbre;
}

// One node per class, with the school's fields repeated in each. The teachers are not read from
// the class but gathered from the subject lines of its pupils' cards, so one who appears on no
// card is not listed. With avecCours, each teacher also gets his subjects.
TReportDataTree BuildListeProfesseurs(const TContexteDocuments &c, const QList<TClasse *> &classes,
                                      bool avecCours)
{
    TReportDataTree arbre;
    const TIdentiteEcole id = TIdentiteEcole::DepuisParametres();
    for (TClasse *classe : classes) {
        TReportDataNode noeud;
        QStringList &v = noeud.Values;
        SetReportField(v, QStringLiteral("NomEcoleFull"), id.NomOfficiel);
        SetReportField(v, QStringLiteral("AdresseEcole"), id.Adresse());
        SetReportField(v, QStringLiteral("CPEcole"), id.CodePostal);
        SetReportField(v, QStringLiteral("LocaliteEcole"), id.Localite);
        SetReportField(v, QStringLiteral("DatePV"), DateDocumentJour(Clock::Today()));
        SetReportField(v, QStringLiteral("Classe"), classe->GetLibelle());
        SetReportField(v, QStringLiteral("ClasseOfficiel"),
                       classe->ClasseCode + QLatin1Char(' ') + classe->SousClasse);
        SetReportField(v, QStringLiteral("NomDir"), NomMajusculeAscii(id.NomDirection));
        SetReportField(v, QStringLiteral("PrenomDir"), id.PrenomDirection);
        SetReportField(v, QStringLiteral("ArtSex"),
                       id.SexeDirection == 2 ? QStringLiteral("La") : QStringLiteral("Le"));
        SetReportField(v, QStringLiteral("AnneeScolaire"), c.Ecole->GetLibelleAnneeScolaire());
        struct TProfCours
        {
            TProfesseur *prof;
            QStringList cours;
        };
        // Keyed by name then first name, which gives the printed order. Teachers with the same key
        // share one entry, holding the last record met and the subjects of both.
        QMap<QString, TProfCours> profs;
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (!e || e->FlgSortie)
                continue;
            // Called without the protection of BulletinSansErreur: here a card that cannot be read
            // stops the whole list instead of leaving teachers out silently.
            TBulletinEleve *b = e->GetBulletin();
            if (!b)
                b = e->CreeBulletin(); // its refusal stops the list
            TBulletinElevePeriode *p = b ? PremierePeriodeDoc(*b) : nullptr;
            for (int j = 0; p && j < p->GetMatieres()->Count(); ++j) {
                TBulletinEleveMatiere *ligne = p->GetMatieres()->GetItem(j);
                QList<TProfesseur *> liste;
                ligne->ListeProfesseurs(liste);
                for (TProfesseur *prof : liste) {
                    if (!prof || prof->NOM.trimmed().isEmpty())
                        continue;
                    const QString cle = prof->NOM + QLatin1Char(' ') + prof->PRENOM;
                    TProfCours &pc = profs[cle];
                    pc.prof = prof;
                    const QString cours = ligne->GetLibelleMatiere();
                    // The same subject comes back with each pupil who takes it, so it is added
                    // once; sorting at each addition keeps the list ready for the " - " join.
                    if (avecCours && !cours.isEmpty() && !pc.cours.contains(cours)) {
                        pc.cours << cours;
                        pc.cours.sort();
                    }
                }
            }
            LibereBulletinsEleve(c, *e);
        }
        // Both fields are set empty first so that they exist in the node even if the class has no
        // such teacher or he is not among those gathered from the cards.
        SetReportField(v, QStringLiteral("Titulaire"), QString());
        SetReportField(v, QStringLiteral("CoTitulaire"), QString());
        bool titulaire = false, cotitulaire = false;
        for (auto it = profs.cbegin(); it != profs.cend(); ++it) {
            QStringList ligne;
            SetReportField(ligne, QStringLiteral("NomProf"), it->prof->GetDisplayName());
            if (avecCours)
                SetReportField(ligne, QStringLiteral("ListeCours"), it->cours.join(QStringLiteral(" - ")));
            // Compares the record itself, not the name, and the flag stops at the first match. The
            // co-teacher is tested separately, so one person may fill both fields.
            if (!titulaire && it->prof == classe->GetTitulaire()) {
                titulaire = true;
                SetReportField(v, QStringLiteral("Titulaire"), it->prof->GetDisplayName());
            }
            if (!cotitulaire && it->prof == classe->GetCotitulaire()) {
                cotitulaire = true;
                SetReportField(v, QStringLiteral("CoTitulaire"), it->prof->GetDisplayName());
            }
            noeud.AddLigne(ligne);
        }
        arbre.AddNode(noeud);
    }
    return arbre;
}

// Fills liste with the official labels of the postponed subjects and returns their number. Pupils
// with neither code 3 or 30 nor RESULTAT 2 give 0 without their card being opened. Subjects that
// are only DIFFERE are not counted, NO_AJOURNE plays no part, and the card is left for the caller
// to release.
int ListeMatieresAjournees(TEleve &eleve, QStringList &liste)
{
    liste.clear();
    const tEtudeEleve etude = eleve.GetEtude();
    if (etude.TYPE_RESULTAT != 3 && etude.TYPE_RESULTAT != 30 && etude.RESULTAT != 2)
        return 0;
    if (TBulletinEleve *b = BulletinSansErreur(eleve))
        if (TBulletinElevePeriode *p = PremierePeriodeDoc(*b))
            for (int i = 0; i < p->GetMatieres()->Count(); ++i)
                if (p->GetMatieres()->GetItem(i)->AJOURNE)
                    liste << LibelleOfficielLigne(*p->GetMatieres()->GetItem(i));
    return int(liste.size());
}

// Joins the subjects found between the two bounds behind a fixed opening, or returns an empty
// string so that the opening never prints alone.
QString ListeMatieresCompetence(TBulletinEleve &bulletin, float borneInf, float borneSup)
{
    QList<TBulletinEleveMatiere *> lignes;
    bulletin.ListeMatieresEntre(lignes, borneInf, borneSup);
    QStringList libelles;
    for (const TBulletinEleveMatiere *l : lignes)
        libelles << l->GetLibelleMatiere();
    if (libelles.isEmpty())
        return QString();
    return QStringLiteral("Compétences disciplinaires en ") + libelles.join(QStringLiteral(" - "));
}

// One node per selected pupil, each with three child groups by level of mastery, then the
// variables common to the whole document. Pupils who have left are included only when
// AfficheSortis is set.
TDocumentDeliberation BuildRapportCompetence(const TContexteDocuments &c, const QList<TClasse *> &classes,
                                             const QList<TEleve *> &eleves)
{
    TDocumentDeliberation doc;
    doc.Modele = QStringLiteral("Annexe0");
    doc.Gabarit = TFrmBulletinDocument::Modele(doc.Modele);
    doc.Titre = QStringLiteral("Annexe 0");
    const QSet<const TEleve *> choisis(eleves.cbegin(), eleves.cend());
    const float maitrise = float(GlobalParams.COMP_MAITR);
    const float nonMaitrise = float(GlobalParams.COMP_NMAIT);
    for (TClasse *classe : classes)
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (!e || (e->FlgSortie && !c.AfficheSortis) || !choisis.contains(e))
                continue;
            const tEtudeEleve etude = e->GetEtude();
            TNoeudDocument n(e->NOM.toUpper());
            n.Pose(QStringLiteral("NomEleve"), e->NOM);
            n.Pose(QStringLiteral("PrenomEleve"), e->PRENOM);
            n.Pose(QStringLiteral("LieuNaissance"), e->GetLieuNaissance());
            n.Pose(QStringLiteral("DateNaissance"), DateDocument(e->NAISSANCE_DATE));
            n.Pose(QStringLiteral("Sexe"), SexeEleve(*e));
            n.Pose(QStringLiteral("ClasseOfficielle2"), ClassePhrase(e->CLASSE_CODE));
            n.Pose(QStringLiteral("Motivation"), etude.MOTIVATION);
            TBulletinEleve *b = BulletinSansErreur(*e);
            // Limits come from the settings: with 70 for mastery and 50 for non-mastery, the
            // groups receive 70 to 101, 49.999 to 70.001 and -1 to 50. The middle range is widened
            // by 0.001 on each side, so how a score of exactly 50 or 70 is placed depends on the
            // comparisons in ListeMatieresEntre; the two must be changed together.
            const struct
            {
                const char *texte;
                const char *libelle;
                float inf, sup;
            } groupes[] = {
                {"1. Compétence Maîtrisée", "Compétences bien maîtrisées", maitrise, 101.0f},
                {"2. Compétence Partiellement Maîtrisée", "Compétences maîtrisées partiellement",
                 nonMaitrise - 0.001f, maitrise + 0.001f},
                {"3. Compétence Non Maîtrisée", "Compétences non maîtrisées", -1.0f, nonMaitrise},
            };
            // The three groups are created even without a card or a matching subject, their
            // ListeMatiere then being empty, so each pupil's node has the same shape.
            for (const auto &g : groupes) {
                TNoeudDocument groupe(QString::fromUtf8(g.texte));
                groupe.Pose(QStringLiteral("LibelleCompetence"), QString::fromUtf8(g.libelle));
                groupe.Pose(QStringLiteral("ListeMatiere"),
                            b ? ListeMatieresCompetence(*b, g.inf, g.sup) : QString());
                groupe.Enfants << TNoeudDocument();
                n.Enfants << groupe;
            }
            doc.Noeuds << n;
            LibereBulletinsEleve(c, *e);
        }
    const TIdentiteEcole id = TIdentiteEcole::DepuisParametres();
    const int annee = c.Ecole->AnneeScolaire;
    doc.Pose(QStringLiteral("NomEcoleOfficiel"), id.NomOfficiel);
    doc.Pose(QStringLiteral("AdresseEcole"), id.Adresse());
    doc.Pose(QStringLiteral("CodePostalEcole"), id.CodePostal);
    doc.Pose(QStringLiteral("CommuneEcole"), id.Localite);
    doc.Pose(QStringLiteral("NomDirection"), id.NomDirection);
    doc.Pose(QStringLiteral("PrenomDirection"), id.PrenomDirection);
    doc.Pose(QStringLiteral("SexeDir"), QString::number(id.SexeDirection));
    doc.Pose(QStringLiteral("AnneeScolaire"), QString::number(annee));
    doc.Pose(QStringLiteral("AnneeScolaire2"), QString::number(annee + 1));
    doc.Pose(QStringLiteral("DateJour"), DateDocument(Clock::Today(), true));
    // In session 2 the date is "15 septembre" unless the user's date is shown. In that case only
    // its day and month are kept and the year is forced to the end of the school year: 10
    // September 2023 in school year 2023 prints "10 septembre 2024". Session 1 uses the school's
    // end date for report cards.
    QString fin;
    if (c.Session == 2 && !c.DateVisible)
        fin = QStringLiteral("15 septembre ") + QString::number(annee + 1);
    else if (c.Session == 2)
        fin = DateDocument(c.Date).section(QLatin1Char(' '), 0, 1) + QLatin1Char(' ') +
              QString::number(annee + 1);
    else
        fin = DateDocument(c.Ecole->GetDateFinAnneeBulletin(), true);
    doc.Pose(QStringLiteral("DateFinAnnee"), fin);
    return doc;
}
