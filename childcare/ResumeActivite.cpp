/*
 * Composes two readable summaries of a school activity, one for validation and one for follow-up,
 * and writes such a summary into a text document. Each summary function appends formatted lines to
 * its own RsLignes, in reading order, and returns the collected list; RendResume then turns each
 * entry into a paragraph. The helpers for address, dates, transport and costs are shared, but
 * headings, blank lines and some wording are separate, so a change of layout in one summary does
 * not reach the other. Most helpers return an empty text for missing data, which SiRempli uses to
 * leave the line out.
 */
#include "childcare/ResumeActivite.h"

#include "childcare/Class_Activite.h"
#include "childcare/Class_ActiviteEleve.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "model/school/Class_User.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Builds the lines in the order the summary reads.
class RsLignes
{
public:
    TResumeActivite lignes;

    void Titre(const QString &t)
    {
        // The values are positional: text, point size, bold, underlined, colour, alignment.
        lignes.append({t, 16, true, false, QColor(Qt::black), Qt::AlignHCenter});
    }
    void Ligne(const QString &t, int taille = 10, bool gras = false, QColor couleur = QColor(Qt::black))
    {
        lignes.append({t, taille, gras, false, couleur, Qt::AlignLeft});
    }
    void Entete(const QString &t) { lignes.append({t, 10, true, true, QColor(Qt::black), Qt::AlignLeft}); }
    void Vide() { Ligne(QString()); }
    // Drops the whole line when the value is empty, so that no label stands without its content.
    // The test is on the value alone, which lets callers pass an empty prefix.
    void SiRempli(const QString &prefixe, const QString &valeur)
    {
        if (!valeur.isEmpty())
            Ligne(prefixe + valeur);
    }
};

QString RsMontant(Currency c)
{
    return FloatToStr(c.ToDouble());
}

// The early return matters because the two separating spaces would otherwise make a non-empty
// text, and SiRempli would write a line that looks blank. When only some parts are filled, the
// spaces of the absent ones remain.
QString RsAdresse(const TActivite &a)
{
    if (a.ADRESSE.isEmpty() && a.NUMERO.isEmpty() && a.BOITE.isEmpty())
        return QString();
    return a.ADRESSE + QLatin1Char(' ') + a.NUMERO + QLatin1Char(' ') + a.BOITE;
}

// Follows the same rule as RsAdresse: nothing at all when both parts are empty, so that the lone
// space is not taken for content.
QString RsLocalite(const TActivite &a)
{
    if (a.CODE_POSTAL.isEmpty() && a.LOCALITE.isEmpty())
        return QString();
    return a.CODE_POSTAL + QLatin1Char(' ') + a.LOCALITE;
}

// Only the days are compared, so an end that differs from the start by its time of day still reads
// as a one-day activity.
QString RsDates(const TActivite &a)
{
    const TDateTime fin = a.GetDateFin();
    if (DateOnly(fin) == DateOnly(a.DATE_DEPART))
        return QStringLiteral("Date de l'activité : le ") + FormatDateFull(a.DATE_DEPART);
    return QStringLiteral("Date de l'activité : du ") + FormatDateFull(a.DATE_DEPART) + QStringLiteral(" au ") +
           FormatDateFull(fin);
}

// The breakdown needs both amounts to be non-zero. With a cost of 100 and a contribution of 0, the
// final cost stands alone.
void RsCouts(RsLignes &r, const TActivite &a)
{
    if (a.COUT_SANS_AMICALE != Currency() && a.COUT_AMICALE != Currency()) {
        r.Ligne(QStringLiteral("Cout de l'activité : ") + RsMontant(a.COUT_SANS_AMICALE) + QStringLiteral("€"));
        r.Ligne(QStringLiteral("Intervention de l'amicale : ") + RsMontant(a.COUT_AMICALE) + QStringLiteral("€"));
    }
    r.Ligne(QStringLiteral("Cout final : ") + CoutFinalResume(a) + QStringLiteral("€"));
}

// Writes the transport kinds that may need a detail line, plus the school coach. Any other code
// adds neither text nor blank line. `vides` asks for a blank line after the whole entry, hence
// after the detail and not between it and the transport line.
void RsTransportPrive(RsLignes &r, const TActivite &a, bool vides)
{
    auto ligne = [&](const QString &t) {
        r.Ligne(t);
        if (vides)
            r.Vide();
    };
    if (a.TYPE_TRANSPORT == ttCarPrive) {
        r.Ligne(QStringLiteral("Moyen de transport utilisé : Car privé"));
        r.SiRempli(QStringLiteral("Société : "), a.INFO_TRANSPORT);
        if (vides)
            r.Vide();
    } else if (a.TYPE_TRANSPORT == ttAutre) {
        r.Ligne(QStringLiteral("Moyen de transport utilisé : Autres"));
        r.SiRempli(QStringLiteral("Détails : "), a.INFO_TRANSPORT);
        if (vides)
            r.Vide();
    } else if (a.TYPE_TRANSPORT == ttCarScolaire) {
        ligne(QStringLiteral("Moyen de transport utilisé : Car scolaire"));
    }
}

// An empty result means that the code is not one of these five; ResumeSuiviActivite then hands it
// to RsTransportPrive.
QString RsTransportSimple(int code)
{
    switch (code) {
    case ttAPied:
        return QStringLiteral("À pied");
    case ttBus:
        return QStringLiteral("Bus");
    case ttTrain:
        return QStringLiteral("Train");
    case ttTram:
        return QStringLiteral("Tram");
    case ttMetro:
        return QStringLiteral("Metro");
    default:
        return QString();
    }
}

// The class labels, sorted, of the rows' pupils the year holds; counts
// them by kind.
QStringList RsClasses(TEcole &ecole, const QList<TActiviteEleve *> &rows, bool avecEtudes, int &participants,
                      int &etudes)
{
    QStringList classes;
    // Both counters are pure outputs: whatever the caller had in them is discarded.
    participants = 0;
    etudes = 0;
    for (const TActiviteEleve *p : rows) {
        TEleve *e = ecole.GetEleveById(p->ELEVE_ID);
        // A pupil the year does not hold is left out of the counts as well as of the classes.
        if (!e)
            continue;
        (p->FLG_ETUDE ? etudes : participants) += 1;
        // Placed after the counting, so a pupil staying at study is still counted when his class
        // is not wanted in the list.
        if (p->FLG_ETUDE && !avecEtudes)
            continue;
        // Pupils without a class share one empty label, which the callers print as a single blank
        // line, sorted first.
        const QString libelle = e->Classe ? e->Classe->GetLibelle() : QString();
        if (!classes.contains(libelle))
            classes.append(libelle);
    }
    classes.sort(Qt::CaseInsensitive);
    return classes;
}

// Keeps the order of `eleves` and collects the pointers that GetItem hands out, without copying
// the rows, so the result must not be used once those rows are gone.
QList<TActiviteEleve *> RsLignesActivite(const TAllActiviteEleve &eleves, int activiteId)
{
    QList<TActiviteEleve *> r;
    for (int i = 0; i < eleves.Count(); ++i)
        if (eleves.GetItem(i)->ACTIVITE_ID == activiteId)
            r.append(eleves.GetItem(i));
    return r;
}

// An id below 1 stands for no organiser. An id that is not found also gives an empty text, and the
// callers then leave the line out.
QString RsProfesseur(TEcole &ecole, const TActivite &a)
{
    if (a.ORGANISATEUR_ID < 1)
        return QString();
    const TProfesseur *p = ecole.GetProfesseurs()->FindById(a.ORGANISATEUR_ID);
    return p ? p->GetFullName() : QString();
}

} // namespace

// Returns the number without a currency sign, which RsCouts appends.
QString CoutFinalResume(const TActivite &a)
{
    return QString::number(RoundHalfUp(a.GetCoutFinal().ToDouble()));
}

// Counts and classes both come from RsClasses, so the figures cover only pupils the year holds.
// Classes of pupils staying at study are listed too, unlike in ResumeSuiviActivite.
TResumeActivite ResumeValidationActivite(TEcole &ecole, const TActivite &a, const TAllActiviteEleve &eleves)
{
    RsLignes r;
    int p = 0;
    int s = 0;
    const QStringList classes = RsClasses(ecole, RsLignesActivite(eleves, a.Id), true, p, s);

    r.Titre(QStringLiteral("Demande d'organisation d'activité scolaire"));
    r.Ligne(QStringLiteral("Activité proposée : ") + a.NOM_ACTIVITE, 12, true);
    r.Vide();
    if (p > 0)
        r.Ligne(QStringLiteral("Nombre d'élèves participants : ") + QString::number(p), 10, false,
                QColor(Qt::darkGreen));
    if (s > 0)
        r.Ligne(QStringLiteral("Nombre d'élèves prévus à l'étude : ") + QString::number(s), 10, false,
                QColor(Qt::red));
    r.Vide();
    r.Entete(QStringLiteral("Classes concernées:"));
    for (const QString &c : classes)
        r.Ligne(c);
    r.Vide();
    r.Entete(QStringLiteral("Intérêt pédagogique"));
    r.Ligne(a.RAISON);
    r.Vide();
    r.Entete(QStringLiteral("Informations sur le lieu"));
    r.SiRempli(QString(), a.NOM_ACTIVITE);
    // An activity held in the school needs no address or contact details; the name above and the
    // description below are written in both cases.
    if (a.FLG_ACTIVITE_ECOLE) {
        r.Ligne(QStringLiteral("L'activité sera organisée au sein de l'établissement"));
    } else {
        r.SiRempli(QString(), RsAdresse(a));
        r.SiRempli(QString(), RsLocalite(a));
        r.SiRempli(QString(), a.PAYS);
        r.SiRempli(QStringLiteral("Tel : "), a.TELEPHONE);
        r.SiRempli(QStringLiteral("Mail : "), a.MAIL);
    }
    r.SiRempli(QStringLiteral("Description : "), a.NOTE);
    r.Vide();
    r.Entete(QStringLiteral("Organisation de l'activité"));
    r.Ligne(RsDates(a));
    const QString depart = FormatTimeShort(a.HEURE_DEPART);
    const QString retour = FormatTimeShort(a.HEURE_RETOUR);
    // Three layouts: in the school, only start and end hours; over several days, each place with
    // its own day and hour; within one day, each place with its hour, the day already being given
    // by RsDates.
    if (a.FLG_ACTIVITE_ECOLE) {
        r.Ligne(QStringLiteral("Début de l'activité à ") + depart);
        r.Ligne(QStringLiteral("Fin de l'activité à ") + retour);
    } else if (DateOnly(a.GetDateFin()) != DateOnly(a.DATE_DEPART)) {
        r.Ligne(QStringLiteral("Départ de ") + a.LIEU_DEPART + QStringLiteral(" : le ") + FormatDayMonth(a.DATE_DEPART) +
                QStringLiteral(" à ") + depart);
        r.Ligne(QStringLiteral("Retour à ") + a.LIEU_RETOUR + QStringLiteral(" : le ") +
                FormatDayMonth(a.GetDateFin()) + QStringLiteral(" à ") + retour);
    } else {
        r.Ligne(QStringLiteral("Départ de ") + a.LIEU_DEPART + QStringLiteral(" à ") + depart);
        r.Ligne(QStringLiteral("Retour à ") + a.LIEU_RETOUR + QStringLiteral(" à ") + retour);
    }
    RsTransportPrive(r, a, false);
    RsCouts(r, a);
    r.Vide();
    r.Entete(QStringLiteral("Détails de la demande"));
    r.SiRempli(QStringLiteral("Organisé par : "), RsProfesseur(ecole, a));
    if (!a.ORGANISATEUR_CODE.trimmed().isEmpty()) {
        // The user list is built only when there is a code to look up, and a code that matches
        // nobody adds no line. This line is independent of the teacher's above, so both can
        // appear.
        const TAllUsers utilisateurs;
        if (const TQuioUser *u = utilisateurs.FindByCode(a.ORGANISATEUR_CODE))
            r.Ligne(QStringLiteral("Organisé par : ") + u->GetFullName());
    }
    // A zero date means that the step has not been recorded, and its line is left out.
    if (!a.DATE_DEMANDE.IsZero())
        r.Ligne(QStringLiteral("Demandé Le : ") + FormatDateShort(a.DATE_DEMANDE));
    if (!a.DATE_ACCEPTATION.IsZero())
        r.Ligne(QStringLiteral("Accepté le : ") + FormatDateShort(a.DATE_ACCEPTATION));
    r.Vide();
    // The first supervisor is written even when empty; the others appear only when filled. Numbers
    // are the index plus one, so ENCADREMENT[1] reads "n°2".
    r.Ligne(QStringLiteral("Encadrement n°1 : ") + a.ENCADREMENT[0]);
    for (int i = 1; i < 5; ++i)
        r.SiRempli(QStringLiteral("Encadrement n°%1 : ").arg(i + 1), a.ENCADREMENT[i]);
    // All seven courses are optional here, the first included, whereas the follow-up summary
    // always prints its first course line.
    for (int i = 0; i < 7; ++i)
        r.SiRempli(QStringLiteral("Cours concerné n°%1 : ").arg(i + 1), a.MATIERE[i]);
    r.Vide();
    r.Entete(QStringLiteral("Modalités pratiques"));
    r.SiRempli(QStringLiteral("Remarque complémentaire : "), a.REMARQUE);
    return r.lignes;
}

// `utilisateur` is supplied by the caller and may be null, in which case the line with his name is
// left out.
TResumeActivite ResumeSuiviActivite(TEcole &ecole, const TActivite &a, const TAllActiviteEleve &eleves,
                                    const TQuioUser *utilisateur)
{
    RsLignes r;
    const QList<TActiviteEleve *> rows = RsLignesActivite(eleves, a.Id);
    int p = 0;
    int s = 0;
    // Counts every row of the activity, including pupils the year no longer holds. With ten
    // participating rows of which one pupil is not found, the heading says 10 while the classes
    // come from nine pupils.
    for (const TActiviteEleve *e : rows)
        (e->FLG_ETUDE ? s : p) += 1;
    int trouves = 0;
    int etudesTrouvees = 0;
    // The counts of RsClasses are received but not used here. Passing false keeps out a class
    // whose pupils all stay at study.
    const QStringList classes = RsClasses(ecole, rows, false, trouves, etudesTrouvees);

    r.Titre(QStringLiteral("Demande d'organisation d'une activité scolaire"));
    r.Vide();
    r.Ligne(QStringLiteral("Activité proposée : ") + a.NOM_ACTIVITE, 12, true);
    r.Vide();
    r.Vide();
    if (!a.DATE_ACCEPTATION.IsZero())
        r.Ligne(QStringLiteral("Demande acceptée"), 10, true, QColor(Qt::darkGreen));
    if (!a.IMPRESSION_DATE.IsZero())
        r.Ligne(QStringLiteral("Avis imprimé le ") + FormatDateFull(a.IMPRESSION_DATE) + QStringLiteral(" par ") +
                    a.IMPRESSION_USER,
                10, true, QColor(Qt::blue));
    // The gap belongs to the status lines above; when neither was written, the spacing stays as it
    // was.
    if (!a.DATE_ACCEPTATION.IsZero() || !a.IMPRESSION_DATE.IsZero()) {
        r.Vide();
        r.Vide();
    }
    // With no participating row the class list is empty too, since RsClasses was told to skip the
    // pupils at study; the heading therefore says so itself.
    if (p == 0)
        r.Entete(QStringLiteral("Classes concernées: aucune"));
    else
        r.Entete(QStringLiteral("Classes concernées (%1 %2) :")
                     .arg(p)
                     .arg(p == 1 ? QStringLiteral("élève") : QStringLiteral("élèves")));
    r.Vide();
    for (const QString &c : classes)
        r.Ligne(c);
    if (s > 0)
        r.Ligne(QStringLiteral("Nombre d'élèves prévus à l'étude : ") + QString::number(s), 10, false,
                QColor(Qt::red));
    r.Vide();
    r.Entete(QStringLiteral("Interêt pédagogique"));
    r.Vide();
    r.Ligne(a.RAISON);
    r.Vide();
    r.Entete(QStringLiteral("Informations sur le lieu"));
    r.Vide();
    r.SiRempli(QString(), a.NOM_ACTIVITE);
    r.Vide();
    r.SiRempli(QString(), RsAdresse(a));
    r.SiRempli(QString(), RsLocalite(a));
    r.SiRempli(QString(), a.PAYS);
    // Each filled detail brings its own blank line in front, so a missing one leaves no double
    // gap.
    for (const auto &[prefixe, valeur] : {std::pair{QStringLiteral("Tel : "), a.TELEPHONE},
                                          std::pair{QStringLiteral("Mail : "), a.MAIL},
                                          std::pair{QStringLiteral("Description : "), a.NOTE}})
        if (!valeur.isEmpty()) {
            r.Vide();
            r.Ligne(prefixe + valeur);
        }
    r.Vide();
    r.Entete(QStringLiteral("Organisation de l'activité"));
    r.Vide();
    r.Ligne(RsDates(a));
    r.Vide();
    // Without a place nothing is written, even if an hour is known. An hour of 0 counts as not
    // given, so midnight is not shown.
    auto lieu = [&](const QString &prefixe, const QString &place, TDateTime heure) {
        if (place.isEmpty())
            return;
        QString t = prefixe + place;
        if (heure.Value() > 0)
            t += QStringLiteral(" à ") + FormatTimeShort(heure);
        r.Ligne(t);
    };
    lieu(QStringLiteral("Lieu de départ : "), a.LIEU_DEPART, a.HEURE_DEPART);
    lieu(QStringLiteral("Lieu de retour : "), a.LIEU_RETOUR, a.HEURE_RETOUR);
    r.Vide();
    // The five simple kinds are tried first. The blank line after the entry is added here for them
    // and inside RsTransportPrive for the others, hence the true argument.
    const QString simple = RsTransportSimple(a.TYPE_TRANSPORT);
    if (!simple.isEmpty()) {
        r.Ligne(QStringLiteral("Moyen de transport utilisé : ") + simple);
        r.Vide();
    } else {
        RsTransportPrive(r, a, true);
    }
    RsCouts(r, a);
    r.Vide();
    r.Entete(QStringLiteral("Détails de la demande"));
    r.Vide();
    r.SiRempli(QStringLiteral("Organisé par : "), RsProfesseur(ecole, a));
    if (utilisateur)
        r.Ligne(QStringLiteral("Organisé par : ") + utilisateur->GetFullName());
    if (!a.DATE_DEMANDE.IsZero())
        r.Ligne(QStringLiteral("Demandé Le : ") + FormatDateShort(a.DATE_DEMANDE));
    if (!a.DATE_ACCEPTATION.IsZero())
        r.Ligne(QStringLiteral("Accepté le : ") + FormatDateShort(a.DATE_ACCEPTATION));
    r.Vide();
    r.Ligne(QStringLiteral("Encadrement n°1 : ") + a.ENCADREMENT[0]);
    for (int i = 1; i < 5; ++i)
        r.SiRempli(QStringLiteral("Encadrement n°%1 : ").arg(i + 1), a.ENCADREMENT[i]);
    r.Vide();
    r.Ligne(QStringLiteral("Cours concernés n°1 : ") + a.MATIERE[0]);
    for (int i = 1; i < 7; ++i)
        r.SiRempli(QStringLiteral("Cours concernés n°%1 : ").arg(i + 1), a.MATIERE[i]);
    // The blank line comes with the participants' count; a count of pupils at study alone follows
    // the courses directly.
    if (p > 0) {
        r.Vide();
        r.Ligne(QStringLiteral("Nombres d'élèves concernés : ") + QString::number(p));
    }
    if (s > 0)
        r.Ligne(QStringLiteral("Nombres d'élèves non concernés : ") + QString::number(s));
    r.Vide();
    r.Entete(QStringLiteral("Modalités pratiques"));
    r.Vide();
    if (!a.REMARQUE.isEmpty()) {
        r.Ligne(QStringLiteral("Remarque complémentaire : ") + a.REMARQUE);
        r.Vide();
    }
    return r.lignes;
}

// Replaces whatever the document held, giving one paragraph per summary line.
void RendResume(const TResumeActivite &lignes, QTextDocument &document)
{
    document.clear();
    QTextCursor c(&document);
    // Groups all the insertions into one editing step; it must be matched by endEditBlock below.
    c.beginEditBlock();
    bool premier = true;
    for (const TLigneResume &l : lignes) {
        QTextBlockFormat bloc;
        bloc.setAlignment(l.Alignement);
        QTextCharFormat car;
        car.setFontPointSize(l.Taille);
        car.setFontWeight(l.Gras ? QFont::Bold : QFont::Normal);
        car.setFontUnderline(l.Souligne);
        car.setForeground(l.Couleur);
        // A cleared document still has one empty block. The first line takes it over, since
        // inserting a block for it would leave an empty paragraph at the top.
        if (premier)
            c.setBlockFormat(bloc);
        else
            c.insertBlock(bloc);
        // Needed for the blank lines: inserting an empty text carries no format, so the block's
        // own character format gives them their font size.
        c.setBlockCharFormat(car);
        c.insertText(l.Texte, car);
        premier = false;
    }
    c.endEditBlock();
}
