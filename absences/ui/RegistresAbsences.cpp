/*
 * Builds the attendance registers of a month and the list of enrolled pupils as report trees, then
 * shows them. The Print functions pass the current time to a Build function, set the logo on the
 * result and show it; the month registers show a message instead when there is nothing to print. A
 * month register goes class by class: the pupils' InfoRegistre is blanked, the class lists fill it
 * again, each pupil's absences become a day grid, and the grid becomes the fields of one node. The
 * newer and older registers put their classes in one report, the primary ones make a report per
 * class joined in a composite.
 */
#include "absences/ui/RegistresAbsences.h"

#include "absences/Class_Absences.h"
#include "core/GlobalRecords.h"
#include "core/GridCodes.h"
#include "core/base/Clock.h"
#include "core/base/DateParsing.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "model/school/Class_Conge.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_State.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <algorithm>

// Reads a report template from the resources built into the program. A name with no resource gives
// an empty array, with no error raised here.
QByteArray ModeleRegistre(const QString &nom)
{
    QFile f(QStringLiteral(":/absences/registres/%1.json").arg(nom));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The column count is part of the template's name, so each supported count needs a resource of its
// own. BuildAttendanceRegister lets only 24 to 27 through to here.
QString NomModeleRegistre(int colonnes)
{
    return QStringLiteral("RegistreProEco%1Col").arg(colonnes);
}

// Drives one progress window shared by the calls of a run: the first call creates it and the call
// where position reaches last deletes it. With three classes the calls are 0, 1 and 2 of 2, so it
// opens at 0 and closes at 2. A run must therefore reach its last position, or the window stays
// open for the next run to reuse.
void ShowRegisterProgress(int position, int last, const QString &text)
{
    // The QPointer goes back to null when the window is destroyed, by the delete below or by
    // anyone else, so the next run creates a new one instead of using a dead pointer.
    static QPointer<TFrmState> fenetre;
    // A run of a single class calls with 0 of 0 and shows no window at all.
    if (position == 0 && last == 0)
        return;
    if (!fenetre) {
        fenetre = new TFrmState();
        fenetre->SetMessages(QStringLiteral("Impression des registres"),
                             QStringLiteral("Création des registres en cours..."));
        fenetre->show();
    }
    fenetre->SetProgress(position, last, text);
    if (position >= last) {
        delete fenetre.data();
        // Lets the screen repaint where the window stood before the caller goes on with its work,
        // which does not return to the event loop by itself.
        QCoreApplication::processEvents();
    }
}

// The month in capitals with its French article, elided before a vowel: 3 gives "DE MARS", 4 gives
// "D'AVRIL". A number outside 1 to 12 gives an empty string rather than reading past the table.
QString MoisAvecArticle(int mois)
{
    static const char16_t *const kMois[] = {u"DE JANVIER",   u"DE FÉVRIER", u"DE MARS",     u"D'AVRIL",
                                            u"DE MAI",       u"DE JUIN",    u"DE JUILLET",  u"D'AOÛT",
                                            u"DE SEPTEMBRE", u"D'OCTOBRE",  u"DE NOVEMBRE", u"DE DÉCEMBRE"};
    return mois >= 1 && mois <= 12 ? QString::fromUtf16(kMois[mois - 1]) : QString();
}

namespace {

const QString kTitreRegistre = QStringLiteral("Registre de fréquentation");
const QString kRienAImprimer = QStringLiteral("Aucune information à imprimer");

// A line's values gathered, then written into its record at once: a record
// rewrites its whole list at each value set, and a register line has a
// hundred of them. A later value of a name replaces the earlier one; empty
// values are left out, as SetVariable removes them.
class RgChamps
{
public:
    // A name posed again keeps its first place in the list and only its value changes.
    // RgMarquesJour depends on this to put a holiday mark over a pupil's code. Posing an empty
    // value over an earlier one drops the field, since Applique skips it.
    void Pose(const QString &nom, const QString &valeur)
    {
        if (const auto it = m_index.constFind(nom); it != m_index.cend()) {
            m_valeurs[*it] = valeur;
            return;
        }
        m_index.insert(nom, int(m_noms.size()));
        m_noms << nom;
        m_valeurs << valeur;
    }
    // Writes the gathered fields as "name=value" lines in one call. Each caller gives it a node it
    // has just added, so no field set earlier on that node is at stake.
    void Applique(TRapportNode *noeud) const
    {
        QStringList lignes;
        lignes.reserve(m_noms.size());
        for (int i = 0; i < m_noms.size(); ++i)
            if (!m_valeurs.at(i).isEmpty())
                lignes << m_noms.at(i) + QLatin1Char('=') + m_valeurs.at(i);
        SetReportItemFields(noeud->Item(), lignes);
    }

private:
    // Gives for each name its position in the two lists below, which grow together and always have
    // the same length.
    QHash<QString, int> m_index;
    QStringList m_noms, m_valeurs;
};

// The register lists fill the pupils' records only where they are blank.
void ResetInfosRegistre(TEcole &ecole)
{
    for (int c = 0; c < ecole.NbClasses(); ++c)
        if (TClasse *classe = ecole.GetClasse(c))
            for (int e = 0; e < classe->NbEleves(); ++e)
                if (TEleve *eleve = classe->GetEleve(e))
                    eleve->InfoRegistre = TInfoRegistreClasse();
}

// Writes the class's site on its heading, and nothing when the school has a single site. A class
// whose code matches no known site, or a school without a site list, is shown under the
// administrative seat with the school's own number.
void RgSite(TRapportNode *noeud, TEcole &ecole, const TClasse &classe)
{
    if (!ecole.IsMultiImplantation())
        return;
    const TImplantation *site =
        ecole.Implantations ? ecole.Implantations->FindByCode(classe.CodeImplantation) : nullptr;
    if (site) {
        noeud->SetVariable(QStringLiteral("NOMIMPLANTATION"), site->GetDisplayName());
        noeud->SetVariable(QStringLiteral("IMPLANTATION"), classe.CodeImplantation);
    } else {
        noeud->SetVariable(QStringLiteral("NOMIMPLANTATION"), QStringLiteral("SIEGE ADMINISTRATIF"));
        noeud->SetVariable(QStringLiteral("IMPLANTATION"), GlobalParams.FASE);
    }
}

// List A, then the pupils of list B not in it.
QList<TEleve *> RgEleves(const TEleveLines &a, const TEleveLines &b, QList<TEleve *> *seulementB = nullptr)
{
    QList<TEleve *> r;
    // Pupils already taken, by address. With pupils 1 and 2 in the first list and 2 and 3 in the
    // second, the result is 1, 2, 3 and only 3 goes to seulementB. The order of the lists is kept,
    // and it is the order of the printed rows.
    QSet<const TEleve *> vus;
    for (const auto &l : a)
        if (l.second && !vus.contains(l.second)) {
            vus.insert(l.second);
            r << l.second;
        }
    for (const auto &l : b)
        if (l.second && !vus.contains(l.second)) {
            vus.insert(l.second);
            r << l.second;
            if (seulementB)
                *seulementB << l.second;
        }
    return r;
}

// The month's rows are read in one statement for the pupils of every class
// asked (the read covers the period whoever it belongs to, so one read a
// class would read the school's month again and again); each line still
// releases its pupil's registers once printed.
void RgPrechargeClasses(const QList<TClasse *> &classes, TDateTime premier, TDateTime dernier)
{
    QList<TEleve *> eleves;
    for (const TClasse *classe : classes)
        for (int i = 0; i < classe->NbEleves(); ++i)
            if (TEleve *e = classe->GetEleve(i))
                eleves << e;
    PrechargeAbsences(eleves, premier, dernier);
}

// Brings any date back to the first of its month at midnight, so 17 October gives 1 October. The
// day loops rely on it: they reach day d by adding d - 1.
TDateTime RgPremierJour(TDateTime debut)
{
    const QDate d = debut.ToDate();
    return TDateTime::EncodeDate(d.year(), d.month(), 1);
}

// ---- newer and older registers

void RgNouvelEleve(TRapport2 &rapport, TRapportNode *classeNoeud, TEleve &eleve,
                   const TColonnesRegistre &colonnes, int ordre, bool dateEntree)
{
    const tInfoEleve info = eleve.GetInfo();
    const tEtudeEleve etude = eleve.GetEtude();
    const bool libre = eleve.FlgDateLibre;
    RgChamps n;
    n.Pose(QStringLiteral("NOM"), eleve.GetNomMajuscule());
    n.Pose(QStringLiteral("PRENOM"), eleve.PRENOM);
    n.Pose(QStringLiteral("MATRICULE"), eleve.GetMatricule());
    n.Pose(QStringLiteral("NATIONALITE"), info.CODE_NATIONALITE);
    n.Pose(QStringLiteral("RELIGION"), etude.CODE_RELIGION);
    n.Pose(QStringLiteral("LM1"), etude.CODE_LANGUE);
    n.Pose(QStringLiteral("LM2"), etude.CODE_LANGUE_2);
    n.Pose(QStringLiteral("STATUT"), libre ? QStringLiteral("1") : QStringLiteral("0"));
    n.Pose(QStringLiteral("Interne"), eleve.FlgInterne ? QStringLiteral("1") : QStringLiteral("0"));
    // The marks the templates print for the two flags.
    n.Pose(QStringLiteral("REGIME"), libre ? QStringLiteral("L") : QStringLiteral("R"));
    n.Pose(QStringLiteral("INTERNAT"), eleve.FlgInterne ? QStringLiteral("I") : QStringLiteral("E"));
    n.Pose(QStringLiteral("OBSERVATION"), colonnes.Observation);
    n.Pose(QStringLiteral("NUMORDRE"), QString::number(ordre));
    // The date is written only for the pupils the caller marks as late arrivals; for the others
    // the field does not exist in the record.
    if (dateEntree)
        n.Pose(QStringLiteral("DATEENTREE"),
               QLatin1Char(' ') + FormatDateShort(eleve.InfoRegistre.DATE_ENTREE));
    // Here k is a column of the register and not a day of the month, unlike in the older and
    // primary registers. AM and PM are the two lines of the column, in step with the J and JJ
    // headings that BuildAttendanceRegister sets from the same kind of columns.
    for (int k = 1; k <= colonnes.Count(); ++k) {
        n.Pose(QStringLiteral("J%1AM").arg(k), colonnes.L1(k));
        n.Pose(QStringLiteral("J%1PM").arg(k), colonnes.L2(k));
    }
    n.Applique(rapport.AddNode(classeNoeud, eleve.GetNomPrenom()));
}

// Writes a pupil's row of the older register, one pair of fields per calendar day. The entry date
// is given for each pupil found only in the second list, without the 15 September test of the
// newer register.
void RgAncienEleve(TRapport2 &rapport, TRapportNode *classeNoeud, TEleve &eleve, const TGrilleMoisAbsences &g,
                   bool listeB)
{
    RgChamps n;
    n.Pose(QStringLiteral("NOM"), eleve.GetNomMajuscule());
    n.Pose(QStringLiteral("PRENOM"), eleve.PRENOM);
    n.Pose(QStringLiteral("STATUT"), eleve.FlgDateLibre ? QStringLiteral("1") : QStringLiteral("0"));
    n.Pose(QStringLiteral("GRILLE"), eleve.InfoRegistre.GRILLE_CODE);
    if (listeB)
        n.Pose(QStringLiteral("DATEENTREE"), FormatDateShort(eleve.InfoRegistre.DATE_ENTREE));
    // The grid is indexed by day from 1, and the loop runs to 31 whatever the month. A day with an
    // empty code adds no field, because Applique leaves it out.
    for (int d = 1; d <= 31; ++d) {
        n.Pose(QStringLiteral("J%1AM").arg(d), g.CodeMatin[size_t(d)]);
        n.Pose(QStringLiteral("J%1PM").arg(d), g.CodeApresMidi[size_t(d)]);
        n.Pose(QStringLiteral("JN%1AM").arg(d), g.NumeroMatin[size_t(d)]);
        n.Pose(QStringLiteral("JN%1PM").arg(d), g.NumeroApresMidi[size_t(d)]);
    }
    n.Applique(rapport.AddNode(classeNoeud, eleve.GetNomPrenom()));
}

// ---- primary registers

bool RgClasseMaternelle(const TClasse &classe)
{
    const QString code = classe.ClasseCode.trimmed();
    return code == QLatin1String("M1") || code == QLatin1String("M2");
}

// Tells whether a code counts as an absence in the classes M1 and M2: anything but an empty code,
// the presence bar and the "-", "W" and "C" marks. "E" and "M" count, and so does "R", which the
// other primary classes count as a presence.
bool RgAbsenceMaternelle(const QString &code)
{
    return !code.isEmpty() && code != QLatin1String("|") && code != QLatin1String("-") &&
           code != QLatin1String("W") && code != QLatin1String("C");
}

// The holiday, weekend and Wednesday-afternoon marks of a day of the month.
void RgMarquesJour(RgChamps &n, TConges &conges, TDateTime jour, int d, bool variante)
{
    // Puts the mark in both the code field and the number field of the half-day, so that a
    // justification number posed before does not stay next to a holiday mark.
    auto pose = [&n, d](const QString &code, bool matin) {
        const QString m = matin ? QStringLiteral("AM") : QStringLiteral("PM");
        n.Pose(QStringLiteral("J%1%2").arg(d).arg(m), code);
        n.Pose(QStringLiteral("JN%1%2").arg(d).arg(m), code);
    };
    const QString c = QStringLiteral("C");
    // The holiday test comes first, so a Saturday inside a holiday shows "C" and not "W". In the
    // variant the weekend shows "C" as well.
    if (conges.IsJourNonScolaire(jour)) {
        pose(c, true);
        pose(c, false);
    } else if (IsWeekend(jour)) {
        const QString w = variante ? c : QStringLiteral("W");
        pose(w, true);
        pose(w, false);
    }
    // Day 3 of the ISO week is Wednesday. This comes last and touches only the afternoon, so the
    // morning keeps the pupil's code or the mark set above.
    if (IsoDayOfWeek(jour) == 3 && GlobalParams.MERCRED_PM)
        pose(c, false);
}

// The totals of one day over the whole class, morning and afternoon apart. BuildPrimaryRegister
// keeps one per day of the month and prints them on the class node.
struct RgJour
{
    int presMatin = 0, presApresMidi = 0, absMatin = 0, absApresMidi = 0;
};

// Adds to the annex the pupil's days that have a justification or a late arrival, one line per day
// at most. The pupil's node is created first and deleted at the end if no day gave a line.
void RgAnnexe(TRapport2 &annexe, TRapportNode *classeNoeud, TEleve &eleve, const TGrilleMoisAbsences &g,
              TDateTime premier, int jours, TEcole &ecole)
{
    TRapportNode *n = annexe.AddNode(classeNoeud, eleve.GetNomPrenom());
    n->SetVariable(QStringLiteral("NOM"), eleve.GetNomMajuscule());
    n->SetVariable(QStringLiteral("PRENOM"), eleve.PRENOM);
    TModeleJustificatifs *modeles = ecole.GetModeleJustificatifs();
    // A half-day is kept only when its code is "E", "M" or "R" and it also has a number or text to
    // show; a code alone gives no line.
    auto retenu = [](const QString &code, const QString &numero) {
        return (code == QLatin1String("E") || code == QLatin1String("M") || code == QLatin1String("R")) &&
               !numero.isEmpty();
    };
    bool lignes = false;
    for (int d = 1; d <= jours; ++d) {
        QString code, numero;
        // The morning wins over the afternoon. With "E" and 12 in the morning and "M" and 13 in
        // the afternoon, the day gives one line, for "E" and 12, and 13 is not listed.
        if (retenu(g.CodeMatin[size_t(d)], g.NumeroMatin[size_t(d)])) {
            code = g.CodeMatin[size_t(d)];
            numero = g.NumeroMatin[size_t(d)];
        } else if (retenu(g.CodeApresMidi[size_t(d)], g.NumeroApresMidi[size_t(d)])) {
            code = g.CodeApresMidi[size_t(d)];
            numero = g.NumeroApresMidi[size_t(d)];
        } else {
            continue;
        }
        TRapportNode *l = annexe.AddNode(n, QString());
        l->SetVariable(QStringLiteral("DateAbs"), FormatDayMonth(premier + (d - 1)));
        // The label comes from the school's own list of justifications when there is one. "R" may
        // have no entry in it and then falls back on a fixed word; another code without a label is
        // left blank.
        QString libelle = modeles ? modeles->GetLibelleByCode(code) : QString();
        if (libelle.isEmpty() && code == QLatin1String("R"))
            libelle = QStringLiteral("Retard");
        l->SetVariable(QStringLiteral("Justificatif"), libelle);
        const QString texte = numero.trimmed();
        // Digits alone are taken as the number of a justification: "12" prints as "Justificatif
        // n°12". Other text, such as "08:45", prints as it stands, and "00:00" gives no
        // observation at all.
        if (texte != QLatin1String("00:00")) {
            const bool chiffres = !texte.isEmpty() && std::all_of(texte.begin(), texte.end(),
                                                                  [](QChar c) { return c.isDigit(); });
            l->SetVariable(QStringLiteral("Observation"),
                           chiffres ? QStringLiteral("Justificatif n°") + numero : numero);
        }
        lignes = true;
    }
    if (!lignes)
        annexe.DeleteNode(n);
}

// Sets the values that do not depend on a class. The register and its annex both go through here,
// so their headings agree. The overall total is the month plus the months before it: 30 and 58
// half-days give 88.
void RgVariablesPrimaire(TRapport2 &r, TDateTime premier, int totMois, int totPrec, TDateTime maintenant,
                         int jours)
{
    const QDate p = premier.ToDate();
    r.SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_OFFIC);
    r.SetVariable(QStringLiteral("Date"), FormatDateShort(maintenant));
    r.SetVariable(QStringLiteral("Mois"), FormatMonthYear(premier));
    r.SetVariable(QStringLiteral("MoisArticle"), MoisAvecArticle(p.month()));
    r.SetVariable(QStringLiteral("Annee"), QString::number(p.year()));
    r.SetVariable(QStringLiteral("DateJour"), FormatDateShort(maintenant));
    r.SetVariable(QStringLiteral("TOTJOMOIS"), QString::number(totMois));
    r.SetVariable(QStringLiteral("TOTJOMOISPREC"), QString::number(totPrec));
    r.SetVariable(QStringLiteral("TOTJOMOISGLOBAL"), QString::number(totMois + totPrec));
    // The heading of each day is the first character of its formatted date, in capitals. Days past
    // the end of the month get no heading.
    for (int d = 1; d <= jours; ++d)
        r.SetVariable(QStringLiteral("J%1").arg(d), FormatDayMonth(premier + (d - 1)).left(1).toUpper());
}

} // namespace

// ---------------------------------------------------------------- newer and older registers

TRegistreConstruit BuildAttendanceRegister(const TContexteImpressionAbsences &contexte,
                                           const QList<TClasse *> &classes, TDateTime debut,
                                           TDateTime maintenant)
{
    TRegistreConstruit r;
    // The context must hold an open school: it is dereferenced here without a test, and so is its
    // holiday list further down.
    TEcole &ecole = *contexte.Ecole;
    const bool nouvelle = contexte.Grille == TGrilleAbsences::Nouvelle;
    const TDateTime premier = RgPremierJour(debut);
    const TDateTime dernier = EndOfMonth(premier);
    const QDate p = premier.ToDate();
    QString modele = QStringLiteral("Registre2022");
    if (nouvelle) {
        // The column count depends on the month, and there is a template only for 24 to 27
        // columns. Any other count ends here with a message and a null Rapport, which is how
        // PrintAttendanceRegister knows there is nothing to show.
        const int colonnes = CountFilledRegisterColumns(p.year(), p.month());
        if (colonnes < 24 || colonnes > 27) {
            r.Message = QStringLiteral("Le nombre de colonne n'est pas supporté");
            return r;
        }
        modele = NomModeleRegistre(colonnes);
    }
    r.Rapport = TRapport2::CreateNumbered(kTitreRegistre, ModeleRegistre(modele), 1);
    TRapport2 &rapport = *r.Rapport;
    rapport.SetVariable(QStringLiteral("Date"), FormatDateShort(maintenant));
    rapport.SetVariable(QStringLiteral("Mois"), FormatMonthYear(premier));
    if (nouvelle) {
        rapport.SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_OFFIC);
        // Without a grid and with the flag set, the call gives the headings of the columns instead
        // of a pupil's codes.
        const TColonnesRegistre entete = FillRegisterColumns(nullptr, true, premier, maintenant);
        // The loop covers at least 27 columns, the widest template, even in a month that has only
        // 24. L1 and L2 must therefore accept an index above Count().
        for (int k = 1; k <= std::max(27, entete.Count()); ++k) {
            rapport.SetVariable(QStringLiteral("J%1").arg(k), entete.L1(k));
            rapport.SetVariable(QStringLiteral("JJ%1").arg(k), entete.L2(k));
        }
    }
    TConges &conges = *ecole.GetConges();
    // In the newer register the entry date is printed only for a pupil who came after this day;
    // one who came on 15 September itself gets none.
    const TDateTime quinzeSeptembre = TDateTime::EncodeDate(ecole.AnneeScolaire, 9, 15);
    RgPrechargeClasses(classes, premier, dernier);
    // Runs on through all the classes and is not set back: if the first class has 20 pupils, the
    // second one starts at 21. Only the newer register prints it.
    int ordre = 1;
    for (int i = 0; i < classes.size(); ++i) {
        TClasse &classe = *classes.at(i);
        // Called before the test that may skip the class. If a skipped last class did not report
        // its position, the progress window would not close.
        ShowRegisterProgress(i, int(classes.size()) - 1, classe.GetLibelle());
        // The newer register always leaves out a class whose pupils have all left; the older one
        // keeps it when the context asks to show those who left.
        if (classe.TousSortis() && (nouvelle || !contexte.AfficherSortis))
            continue;
        TRapportNode *cn = rapport.AddNode(nullptr, classe.ClasseCode);
        cn->SetVariable(QStringLiteral("CLASSE"), classe.ClasseCode);
        cn->SetVariable(QStringLiteral("SOUSCLASSE"), classe.SousClasse);
        cn->SetVariable(QStringLiteral("OPTION"), classe.GetLibelleOfficiel());
        if (nouvelle) {
            cn->SetVariable(QStringLiteral("CODECLASSE"),
                            StudyYearToGridCode(classe.Annee.toInt(), classe.TypeEnseignement));
            if (const TProfesseur *titulaire = classe.GetTitulaire())
                cn->SetVariable(QStringLiteral("TITULAIRE"), titulaire->GetDisplayName());
        }
        RgSite(cn, ecole, classe);

        // Must come before the two lists below. They fill only blank records, so a pupil who
        // appears in two classes would otherwise keep the dates of the first one in the second.
        // The whole school is blanked, not just this class.
        ResetInfosRegistre(ecole);
        TEleveLines a, b;
        classe.GetRegistreListeEleveInscritClasse15SeptembreInclus(
            classe.ClasseCode, classe.SousClasse, premier, dernier, classe.CodeImplantation, a);
        classe.GetRegistreListeEleveInscritClasseApres15Septembre(
            classe.ClasseCode, classe.SousClasse, premier, dernier, classe.CodeImplantation, b);
        QList<TEleve *> seulementB;
        const QList<TEleve *> eleves = RgEleves(a, b, &seulementB);
        for (TEleve *eleve : eleves) {
            const bool listeB = seulementB.contains(eleve);
            // A pupil without absences still gets a row, made from this grid as it is constructed.
            TGrilleMoisAbsences g;
            if (TAbsences *absences = eleve->GetAbsences()) {
                if (nouvelle)
                    absences->FillRegisterMonth(eleve->InfoRegistre, GlobalParams.MERCRED_PM, premier,
                                                dernier, maintenant, conges, g);
                else
                    absences->FillRegisterMonthByLevel(eleve->InfoRegistre, GlobalParams.MERCRED_PM, premier,
                                                       dernier, maintenant, conges, g);
            }
            if (nouvelle)
                RgNouvelEleve(rapport, cn, *eleve, FillRegisterColumns(&g, false, premier, maintenant), ordre,
                              listeB && DateOnly(eleve->InfoRegistre.DATE_ENTREE) > quinzeSeptembre);
            else
                RgAncienEleve(rapport, cn, *eleve, g, listeB);
            // Only once the row is written: the grid above was computed from these absences. The
            // context decides, since it may want to keep those of some pupils loaded.
            if (contexte.LibereAbsences(eleve))
                eleve->ReleaseAbsences();
            ++ordre;
        }
    }
    // The newer register drops the classes left without a pupil. The older one keeps their
    // headings, so a report with headings alone still counts as something to print.
    if (nouvelle)
        rapport.RemoveEmptyNodesOfLevel(0);
    if (rapport.IsEmpty()) {
        r.Rapport.reset();
        r.Message = kRienAImprimer;
    }
    return r;
}

// ---------------------------------------------------------------- primary registers

TRegistresPrimaires BuildPrimaryRegister(const TContexteImpressionAbsences &contexte,
                                         const QList<TClasse *> &classes, TDateTime debut,
                                         TDateTime maintenant, bool variante)
{
    TRegistresPrimaires r;
    r.Composite = std::make_unique<TCompositeReport>(kTitreRegistre);
    TEcole &ecole = *contexte.Ecole;
    const TDateTime premier = RgPremierJour(debut);
    const TDateTime dernier = EndOfMonth(premier);
    const int jours = premier.ToDate().daysInMonth();
    const int mois = premier.ToDate().month();
    // Half-days of the month and of the months before it, counted with the holidays of this level
    // of teaching. They are the same for each class, so they are computed once.
    const int totMois = ecole.GetNbDemiJoursMois(mois, kCongeFondamental);
    const int totPrec = ecole.GetNbDemiJoursAvantMois(mois, kCongeFondamental);
    const TDateTime debutAnnee = ecole.GetDateDebutAnnee();
    TConges &conges = *ecole.GetConges();
    const QByteArray modele = ModeleRegistre(QStringLiteral("RegistrePrimaire2"));
    const QByteArray modeleAnnexe =
        variante ? ModeleRegistre(QStringLiteral("RegistrePrimaireAnnexe")) : QByteArray();
    // The codes counted as justified, compared with their case, which is why "E" and "e" are both
    // here. "Ex" is in the list because "x" is turned into it before the test.
    const QStringList justifiees{QStringLiteral("E"), QStringLiteral("e"), QStringLiteral("M"),
                                 QStringLiteral("m"), QStringLiteral("c"), QStringLiteral("d"),
                                 QStringLiteral("s"), QStringLiteral("Ex")};
    // The variant has its own shorter list and keeps no count of unjustified absences.
    const QStringList justifieesVariante{QStringLiteral("E"), QStringLiteral("M"), QStringLiteral("A")};

    RgPrechargeClasses(classes, premier, dernier);
    for (int i = 0; i < classes.size(); ++i) {
        TClasse &classe = *classes.at(i);
        auto rapport = TRapport2::CreateNumbered(kTitreRegistre, modele, i);
        RgVariablesPrimaire(*rapport, premier, totMois, totPrec, maintenant, jours);
        std::unique_ptr<TRapport2> annexe;
        if (variante) {
            // The annexes are numbered from 1000 so that their numbers stay apart from those of
            // the registers, which start at 0.
            annexe = TRapport2::CreateNumbered(kTitreRegistre, modeleAnnexe, 1000 + i);
            RgVariablesPrimaire(*annexe, premier, totMois, totPrec, maintenant, jours);
            annexe->SetVariable(QStringLiteral("AnneeScolaire"), ecole.GetLibelleAnneeScolaire());
        }
        ShowRegisterProgress(i, int(classes.size()) - 1, classe.GetLibelle());
        // A class whose pupils have all left adds no node to its report; the emptiness test at the
        // end of the loop then deals with it.
        if (!classe.TousSortis()) {
            // In these classes an absence is only noted, not classed: its code becomes "O", its
            // number is dropped, and no monthly totals or remarks are printed. The variant makes
            // no such difference.
            const bool maternelle = !variante && RgClasseMaternelle(classe);
            TRapportNode *cn = rapport->AddNode(nullptr, classe.ClasseCode);
            cn->SetVariable(QStringLiteral("CLASSE"), classe.ClasseCode + classe.SousClasse);
            cn->SetVariable(QStringLiteral("OPTION"), classe.GetLibelleOfficiel());
            RgSite(cn, ecole, classe);
            TRapportNode *an = nullptr;
            if (annexe) {
                an = annexe->AddNode(nullptr, classe.ClasseCode);
                an->SetVariable(QStringLiteral("CLASSE"), classe.ClasseCode + classe.SousClasse);
                an->SetVariable(QStringLiteral("OPTION"), classe.GetLibelleOfficiel());
            }

            ResetInfosRegistre(ecole);
            TEleveLines a, b;
            classe.GetRegistreListeEleveInscritClasseAvandDateDebut(
                classe.ClasseCode, classe.SousClasse, premier, dernier, classe.CodeImplantation, a);
            classe.GetRegistreListeEleveInscritClasseDansIntervalle(
                classe.ClasseCode, classe.SousClasse, premier, dernier, classe.CodeImplantation, b);
            const QList<TEleve *> eleves = RgEleves(a, b);

            // One place more than the month has days, so that day d is at index d; index 0 is not
            // used.
            std::vector<RgJour> parJour(size_t(jours) + 1);
            int presClasse = 0, justClasse = 0, injustClasse = 0;
            // Starts again at 1 for each class. It counts only the rows printed, then carries on
            // through the blank rows below.
            int ligne = 1;
            for (TEleve *eleve : eleves) {
                const TInfoRegistreClasse info = eleve->InfoRegistre;
                TGrilleMoisAbsences g;
                if (TAbsences *absences = eleve->GetAbsences()) {
                    if (variante)
                        absences->FillRegisterMonthVariant(info, GlobalParams.MERCRED_PM, premier, dernier,
                                                           maintenant, conges, g);
                    else
                        absences->FillPrimaryRegisterMonth(info, GlobalParams.MERCRED_PM, premier, dernier,
                                                           maintenant, conges, g);
                }
                // A pupil who left on the first day of the school year or before debut gets no
                // row, no order number and no part in the totals. A zero exit date means the pupil
                // has not left.
                const bool sorti =
                    !info.DATE_SORTIE.IsZero() &&
                    (DateOnly(info.DATE_SORTIE) == DateOnly(debutAnnee) || info.DATE_SORTIE < debut);
                if (sorti) {
                    // The skip below jumps over the release at the end of the loop, so it has to
                    // be done here too.
                    if (contexte.LibereAbsences(eleve))
                        eleve->ReleaseAbsences();
                    continue;
                }
                RgChamps n;
                n.Pose(QStringLiteral("NOM"), eleve->GetNomMajuscule());
                n.Pose(QStringLiteral("PRENOM"), eleve->PRENOM);
                n.Pose(QStringLiteral("STATUT"),
                       eleve->FlgDateLibre ? QStringLiteral("1") : QStringLiteral("0"));
                n.Pose(QStringLiteral("GRILLE"), info.GRILLE_CODE);
                n.Pose(QStringLiteral("NUMORDRE"), QString::number(ligne));
                QStringList observations;
                // Only an arrival during this month is worth a remark, and not one on the first
                // day of the school year, when a whole class begins.
                if (info.DATE_ENTREE >= premier && info.DATE_ENTREE <= dernier &&
                    info.DATE_ENTREE > debutAnnee)
                    observations << QStringLiteral("Arrivé le ") + FormatDayMonthLong(info.DATE_ENTREE);
                if (!info.DATE_SORTIE.IsZero() && info.DATE_SORTIE >= premier && info.DATE_SORTIE <= dernier)
                    observations << QStringLiteral("Sorti le ") + FormatDayMonthLong(info.DATE_SORTIE);

                int pres = 0, just = 0, injust = 0;
                QStringList numeros;
                // The fields cover 31 days, but parJour stops at the last day of the month, hence
                // the test on d before it is used.
                for (int d = 1; d <= 31; ++d) {
                    QString codes[2] = {g.CodeMatin[size_t(d)], g.CodeApresMidi[size_t(d)]};
                    QString nums[2] = {g.NumeroMatin[size_t(d)], g.NumeroApresMidi[size_t(d)]};
                    for (int h = 0; h < 2; ++h) {
                        // Done before the code is posed and counted, so the row and the day's
                        // totals both see "O". Clearing the number also keeps it out of the
                        // pupil's list of justifications.
                        if (maternelle && RgAbsenceMaternelle(codes[h])) {
                            codes[h] = QStringLiteral("O");
                            nums[h].clear();
                        }
                        if (!variante && codes[h] == QLatin1String("x"))
                            codes[h] = QStringLiteral("Ex");
                        const QString m = h == 0 ? QStringLiteral("AM") : QStringLiteral("PM");
                        n.Pose(QStringLiteral("J%1%2").arg(d).arg(m), codes[h]);
                        n.Pose(QStringLiteral("JN%1%2").arg(d).arg(m), nums[h]);
                        const QString &c = codes[h];
                        if (d <= jours) {
                            RgJour &jour = parJour[size_t(d)];
                            // "R" counts as a presence, for the pupil and for the day. An "E" in
                            // the morning goes instead to the day's morning absences and to the
                            // pupil's justified ones.
                            if (c == QLatin1String("|") || c == QLatin1String("R")) {
                                (h == 0 ? jour.presMatin : jour.presApresMidi) += 1;
                                ++pres;
                            }
                            if (!c.isEmpty() && c != QLatin1String("|") && c != QLatin1String("C") &&
                                c != QLatin1String("W") && c != QLatin1String("-") && c != QLatin1String("R"))
                                (h == 0 ? jour.absMatin : jour.absApresMidi) += 1;
                        }
                        if ((variante ? justifieesVariante : justifiees).contains(c))
                            ++just;
                        else if (!variante && c == QLatin1String("O"))
                            ++injust;
                        // Gathers the justification numbers once each, in the order of the days.
                        // An absence of two days under number 12 gives a single 12, and a text
                        // such as "08:45" is left out because it is not all digits.
                        const QString num = nums[h].trimmed();
                        if (!num.isEmpty() &&
                            std::all_of(num.begin(), num.end(), [](QChar x) { return x.isDigit(); }) &&
                            !numeros.contains(num))
                            numeros << num;
                    }
                    if (d <= jours)
                        RgMarquesJour(n, conges, premier + (d - 1), d, variante);
                }
                auto suivis = [](const QStringList &l) {
                    QString t;
                    for (const QString &s : l)
                        t += s + QLatin1Char(' ');
                    return t;
                };
                // The variant gives the justified absences as the total. The other register gives
                // both kinds together and then apart: 5 justified and 2 not print as 7, 5 and 2.
                if (variante) {
                    n.Pose(QStringLiteral("TotPresEleveMois"), QString::number(pres));
                    n.Pose(QStringLiteral("TotAbsEleveMois"), QString::number(just));
                    n.Pose(QStringLiteral("ObsEleveMois"), suivis(observations));
                } else if (!maternelle) {
                    n.Pose(QStringLiteral("TotPresEleveMois"), QString::number(pres));
                    n.Pose(QStringLiteral("TotAbsEleveMois"), QString::number(just + injust));
                    n.Pose(QStringLiteral("TotAbsEleveMoisJus"), QString::number(just));
                    n.Pose(QStringLiteral("TotAbsEleveMoisInJus"), QString::number(injust));
                    n.Pose(QStringLiteral("ObsEleveMois"), suivis(observations));
                    n.Pose(QStringLiteral("NumJusEleveMois"), suivis(numeros));
                }
                n.Applique(rapport->AddNode(cn, eleve->GetNomPrenom()));
                presClasse += pres;
                justClasse += just;
                injustClasse += injust;
                // There is an annex node only in the variant. The annex reads the grid itself, not
                // the codes as changed for the register.
                if (an)
                    RgAnnexe(*annexe, an, *eleve, g, premier, jours, ecole);
                if (contexte.LibereAbsences(eleve))
                    eleve->ReleaseAbsences();
                // Reached only by pupils who have a row, so those skipped above leave no gap in
                // the order numbers.
                ++ligne;
            }
            for (int d = 1; d <= jours; ++d) {
                // Days still to come get no totals, rather than zeros. Today does get them: its
                // date is at midnight, which is not after the present time.
                if (premier + (d - 1) > maintenant)
                    break;
                const RgJour &jour = parJour[size_t(d)];
                cn->SetVariable(QStringLiteral("TOTPRESAM%1").arg(d), QString::number(jour.presMatin));
                cn->SetVariable(QStringLiteral("TOTPRESPM%1").arg(d), QString::number(jour.presApresMidi));
                cn->SetVariable(QStringLiteral("TOTABSAM%1").arg(d), QString::number(jour.absMatin));
                cn->SetVariable(QStringLiteral("TOTABSPM%1").arg(d), QString::number(jour.absApresMidi));
            }
            const int derniereLigne = variante ? 36 : 35;
            // Fills the page with blank rows that still carry the holiday and weekend marks. After
            // 20 pupils the register adds rows 21 to 35. The variant adds 21 to 36 and then one
            // row with no number, whose empty value Applique leaves out. A class that already
            // fills the page adds none.
            for (; ligne <= derniereLigne + (variante ? 1 : 0); ++ligne) {
                RgChamps n;
                n.Pose(QStringLiteral("NUMORDRE"),
                       ligne <= derniereLigne ? QString::number(ligne) : QString());
                for (int d = 1; d <= jours; ++d)
                    RgMarquesJour(n, conges, premier + (d - 1), d, variante);
                n.Applique(rapport->AddNode(cn, QString()));
            }
            if (variante) {
                cn->SetVariable(QStringLiteral("TotPresClasseMois"), QString::number(presClasse));
                cn->SetVariable(QStringLiteral("TotAbsClasseMois"), QString::number(justClasse));
            } else if (!maternelle) {
                cn->SetVariable(QStringLiteral("TotPresClasseMois"), QString::number(presClasse));
                cn->SetVariable(QStringLiteral("TotAbsClasseMois"),
                                QString::number(justClasse + injustClasse));
                cn->SetVariable(QStringLiteral("TotAbsClasseMoisJus"), QString::number(justClasse));
                cn->SetVariable(QStringLiteral("TotAbsClasseMoisInJus"), QString::number(injustClasse));
            }
        }
        // Leaves out the class's annex along with its register.
        if (rapport->IsEmpty())
            continue;
        // The composite is given the address of a report that Rapports owns. Moving the unique_ptr
        // into the vector leaves the report where it is, so the address stays good as long as
        // Rapports keeps it.
        r.Composite->Add(&rapport->Report());
        r.Rapports.push_back(std::move(rapport));
        if (annexe) {
            // Pupils first, then classes: a class may become empty only once its last empty pupil
            // is gone.
            annexe->RemoveEmptyNodesOfLevel(1);
            annexe->RemoveEmptyNodesOfLevel(0);
            if (!annexe->IsEmpty()) {
                // Added right after the register of the same class, so the two follow each other
                // when printed.
                r.Composite->Add(&annexe->Report());
                r.Rapports.push_back(std::move(annexe));
            }
        }
    }
    return r;
}

// ---------------------------------------------------------------- enrolled pupils

std::unique_ptr<TRapport2> BuildEnrolledRegister(TEcole &ecole, const QList<TClasse *> &classes,
                                                 TDateTime maintenant)
{
    auto rapport = std::make_unique<TRapport2>(QStringLiteral("Registre des élèves inscrits"),
                                               ModeleRegistre(QStringLiteral("RegistreEleveInscrit")));
    for (TClasse *classe : classes) {
        const QList<TEleve *> eleves =
            ElevesClasseParInscription(ecole, classe->ClasseCode, classe->SousClasse);
        // A class without pupils still gets its heading and a full page of numbered blank lines.
        TRapportNode *cn = rapport->AddNode(nullptr, classe->GetLibelle());
        // The heading prints the class: the node's caption as a value.
        cn->SetVariable(QStringLiteral("Classe"), classe->GetLibelle());
        int ligne = 1;
        for (TEleve *eleve : eleves) {
            TRapportNode *n = rapport->AddNode(cn, eleve->GetNomPrenom());
            const tInfoEleve info = eleve->GetInfo();
            const tAdresseEleve adresse = eleve->GetAdresse();
            n->SetVariable(QStringLiteral("NumOrdre"), QString::number(ligne));
            n->SetVariable(QStringLiteral("Nom"), eleve->NOM);
            n->SetVariable(QStringLiteral("Prenom"), eleve->PRENOM);
            // 1 and 2 are the only values printed; any other leaves the field blank.
            n->SetVariable(QStringLiteral("Sexe"), info.Sexe == 1   ? QStringLiteral("M")
                                                   : info.Sexe == 2 ? QStringLiteral("F")
                                                                    : QString());
            n->SetVariable(QStringLiteral("LieuDateNaissance"), eleve->GetLieuNaissance() +
                                                                    QStringLiteral(", le ") +
                                                                    FormatDateShort(eleve->NAISSANCE_DATE));
            n->SetVariable(QStringLiteral("NomResponsable1"), adresse.NOM_RESP);
            n->SetVariable(QStringLiteral("PrenomResponsable1"), adresse.PRENOM_RESP);
            n->SetVariable(QStringLiteral("AdresseResponsable1"), eleve->GetAdresseResponsable1());
            n->SetVariable(QStringLiteral("LocaliteResponsable1"),
                           adresse.CODE_POSTAL + QLatin1Char(' ') + adresse.LOCALITE);
            QString titulaire;
            if (const TProfesseur *t = eleve->GetTitulaire())
                titulaire = t->GetFullName();
            if (const TProfesseur *co = eleve->GetCotitulaire())
                titulaire += QStringLiteral(" / ") + co->GetFullName();
            n->SetVariable(QStringLiteral("Titulaire"), titulaire);
            ++ligne;
        }
        for (; ligne <= 31; ++ligne)
            rapport->AddNode(cn, QString())->SetVariable(QStringLiteral("NumOrdre"), QString::number(ligne));
    }
    rapport->SetVariable(QStringLiteral("AnneeScolaire"), ecole.GetLibelleAnneeScolaire());
    rapport->SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    rapport->SetVariable(QStringLiteral("DateDocument"),
                         FormatDateLong(maintenant) + QStringLiteral(" - ") + FormatTimeShort(maintenant));
    return rapport;
}

// ---------------------------------------------------------------- printing

void PrintAttendanceRegister(const TContexteImpressionAbsences &contexte, const QList<TClasse *> &classes,
                             TDateTime debut)
{
    // The time is read once here and passed down, so the printed date and the cut-off between past
    // and future days come from the same moment.
    TRegistreConstruit r = BuildAttendanceRegister(contexte, classes, debut, Clock::Now());
    if (!r.Rapport) {
        ShowMessage(r.Message);
        return;
    }
    r.Rapport->SetPicture(GlobalParams.Logo);
    r.Rapport->ShowReport();
}

namespace {

// Shared by the two primary registers, which differ only by the flag. Unlike the newer and older
// registers, the result carries no message of its own, so the text for an empty one is chosen
// here.
void RgImprimePrimaire(const TContexteImpressionAbsences &contexte, const QList<TClasse *> &classes,
                       TDateTime debut, bool variante)
{
    TRegistresPrimaires r = BuildPrimaryRegister(contexte, classes, debut, Clock::Now(), variante);
    if (r.IsEmpty()) {
        ShowMessage(kRienAImprimer);
        return;
    }
    // The picture belongs to each report and not to the composite, so the annexes need it too.
    for (auto &rapport : r.Rapports)
        rapport->SetPicture(GlobalParams.Logo);
    // The composite only points to the reports, so r has to stay alive until the call returns.
    r.Composite->ShowReport();
}

} // namespace

// Prints the register with justified and unjustified absences apart and no annex.
void PrintPrimaryRegister(const TContexteImpressionAbsences &contexte, const QList<TClasse *> &classes,
                          TDateTime debut)
{
    RgImprimePrimaire(contexte, classes, debut, false);
}

// Prints the register that comes with an annex of justifications for each class that has any.
void PrintRegisterVariant(const TContexteImpressionAbsences &contexte, const QList<TClasse *> &classes,
                          TDateTime debut)
{
    RgImprimePrimaire(contexte, classes, debut, true);
}

// Needs no test for an empty result: BuildEnrolledRegister always returns a report, even for an
// empty list of classes.
void PrintEnrolledRegister(TEcole &ecole, const QList<TClasse *> &classes)
{
    std::unique_ptr<TRapport2> rapport = BuildEnrolledRegister(ecole, classes, Clock::Now());
    rapport->SetPicture(GlobalParams.Logo);
    rapport->ShowReport();
}
