/*
 * Turns a ticked pupil list into mails to send and one pupil's unjustified absences into formatted
 * paragraphs. CollectRecipients yields one or two identical pairs per ticked row, and
 * PlanEnvoiNotices reads the repetition as a request for the second address. BuildMessage takes
 * the days from the pupil's register and words each one through LigneJourNotice and
 * DetailJourNotice. Nothing is kept between calls, and sending or drawing is left to the caller.
 */
#include "absences/NoticeAbsences.h"

#include "absences/Class_Absences.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_CarteAbsence.h"
#include "model/student/Class_Eleve.h"

#include <QSet>

namespace {

// "M" and "G" (garçon) both stand for a boy in the pupils' records.
bool NoticeMasculin(const QString &sexe)
{
    // Any other value, a blank one included, makes BuildMessage write the feminine "absentée".
    const QString s = sexe.trimmed().toUpper();
    return s == QLatin1String("M") || s == QLatin1String("G");
}

QString NoticeHeure(int periode)
{
    return QString::number(periode) + (periode == 1 ? QStringLiteral("re heure") : QStringLiteral("e heure"));
}

QStringList LignesTexte(const QString &texte)
{
    // Windows line ends are reduced first so that no "\r" stays at the end of a paragraph.
    // Splitting an empty text would give one empty string, hence the explicit empty list; blank
    // lines inside a text are kept.
    QString t = texte;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

} // namespace

QList<TDestinataireNotice> CollectRecipients(const QList<TElementListeMail> &liste)
{
    QList<TDestinataireNotice> destinataires;
    for (const TElementListeMail &element : liste) {
        if (!element.Coche || !element.Eleve)
            continue;
        destinataires.append({element.Eleve->GetNomMajuscule(), element.Eleve});
        // Adresse2 only decides whether there is a second pair. The pair does not carry the
        // address: PlanEnvoiNotices reads it later from the pupil's own record.
        if (element.Eleve->GetAdresse().FLG_RESPONSABLE2_MAIL == 1 && !element.Adresse2.trimmed().isEmpty())
            destinataires.append({element.Eleve->GetNomMajuscule(), element.Eleve});
    }
    return destinataires;
}

QList<TEnvoiNotice> PlanEnvoiNotices(const QList<TDestinataireNotice> &destinataires)
{
    QList<TEnvoiNotice> envois;
    // Pupils whose first address is already planned, so their next pair falls through to the
    // second address. With a first address A and a second B, the pairs P, P give A, then B.
    QSet<const TEleve *> premiereAdresse;
    // Only the latest pupil given a second address is remembered, so a pupil's pairs must follow
    // one another, as CollectRecipients lays them out for a row.
    const TEleve *derniereSeconde = nullptr;
    for (const TDestinataireNotice &d : destinataires) {
        if (!d.Eleve)
            continue;
        const QString mail = d.Eleve->GetMail();
        // An empty first address never enters the set. Such a pupil gets the second address on his
        // first pair, and derniereSeconde stops his next one.
        if (mail.isEmpty() || premiereAdresse.contains(d.Eleve)) {
            if (derniereSeconde == d.Eleve)
                continue;
            const QString seconde = d.Eleve->GetAdresse().RESPONSABLE2_MAIL.trimmed();
            // Letter case is ignored, so one mailbox typed in two ways gets a single mail.
            if (seconde.isEmpty() || seconde.compare(mail, Qt::CaseInsensitive) == 0)
                continue;
            derniereSeconde = d.Eleve;
            envois.append({d.Eleve, seconde, true});
        } else {
            premiereAdresse.insert(d.Eleve);
            envois.append({d.Eleve, mail, false});
        }
    }
    return envois;
}

QString SujetNoticeAbsences(TDateTime debut, TDateTime fin)
{
    // The dates are compared without their time: 8:00 and 16:00 of one day give the single-date
    // subject.
    QString sujet = QStringLiteral("Relevé des absences du ") + FormatDateLong(debut);
    if (DateOnly(debut) != DateOnly(fin))
        sujet += QStringLiteral(" au ") + FormatDateLong(fin);
    return sujet;
}

QString TexteNombreNotices(int nombre)
{
    if (nombre == 0)
        return QStringLiteral("d'aucun élève");
    if (nombre == 1)
        return QStringLiteral("d'un élève");
    return QStringLiteral("de %1 élèves").arg(nombre);
}

QString TextePeriodeNotices(TDateTime debut, TDateTime fin)
{
    if (DateOnly(debut) != DateOnly(fin))
        return QStringLiteral("du ") + FormatDateFull(debut) + QStringLiteral(" au ") + FormatDateFull(fin);
    return QStringLiteral("le ") + FormatDateFull(debut);
}

QString DetailJourNotice(const TJourCarteAbsence &jour, const TReglesAbsences &regles)
{
    if (jour.Code == 3)
        return QStringLiteral("Toute la journée");
    QString texte;
    auto ajoute = [&texte](int p) {
        texte += (texte.isEmpty() ? QStringLiteral("en ") : QStringLiteral(", ")) + NoticeHeure(p);
    };
    // Periodes is read up to index 11, so a larger end of morning is capped to stay within it.
    const int finMatin = std::min(regles.finMatin, 11);
    if (jour.Code == 1)
        texte = QStringLiteral("l'avant midi");
    else
        for (int p = 1; p <= finMatin; ++p)
            if (jour.Periodes[size_t(p)])
                ajoute(p);
    // A half-day code replaces the periods of its own half only. Code 2 with period 3 marked gives
    // "en 3e heure, l'après midi"; code 1 with period 6 marked gives "l'avant midi, 6e heure".
    if (jour.Code == 2) {
        texte += (texte.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("l'après midi");
    } else {
        // Starting after finMatin at the earliest keeps a period from being listed twice when the
        // two halves overlap in the rules: with a morning ending at 5 and an afternoon starting at
        // 5, this loop begins at 6.
        for (int p = std::max(regles.debutApresMidi, finMatin + 1); p <= 11; ++p)
            if (jour.Periodes[size_t(p)])
                ajoute(p);
    }
    return texte;
}

QString LigneJourNotice(const TJourCarteAbsence &jour, const TReglesAbsences &regles)
{
    // The date is padded to 21 characters to line up the colons; a longer one is not cut.
    return QStringLiteral("    ") + FormatDayMonth(jour.Date).leftJustified(21) + QStringLiteral(" : ") +
           DetailJourNotice(jour, regles);
}

std::vector<TLigneNotice> BuildMessage(TEcole &ecole, TEleve &eleve, TDateTime debut, TDateTime fin,
                                       const TCarteAbsence &textes, bool libere)
{
    std::vector<TLigneNotice> lignes;
    // A pupil without identifier or class gives an empty notice silently, whereas a period without
    // days also shows a box. The caller gets the same empty result in both cases.
    if (eleve.ELEVE_ID == 0 || ecole.GetCleClasseEleve(eleve.ELEVE_ID).isEmpty())
        return lignes;
    TAbsences *absences = eleve.GetAbsences();
    const std::vector<TJourCarteAbsence> jours = absences->GetJoursNonJustifies(debut, fin);
    if (jours.empty()) {
        ShowInfo(kNoticeVide);
        return lignes;
    }
    // The rules and the days are held by value, so the day lines below do not read them through
    // the register.
    const TReglesAbsences regles = absences->Regles();
    // The returned reference points into the vector, and the next call may move its elements. Set
    // a paragraph's format before adding another one.
    auto ligne = [&lignes](const QString &texte = QString()) -> TLigneNotice & {
        lignes.push_back({texte});
        return lignes.back();
    };

    TLigneNotice &titre = ligne(QStringLiteral("CARTE D'ABSENCE"));
    titre.Gras = true;
    titre.Taille = 16;
    ligne().Taille = 16;
    for (int i = 0; i < 4; ++i)
        ligne();
    ligne(QStringLiteral("  ") + GlobalParams.LOCA_ECOLE + QStringLiteral(", le ") +
          FormatDateLong(Clock::Today()))
        .Droite = true;
    ligne();

    const QString prenomLu = eleve.PRENOM;
    // A blank first name reads as the last name in the notice only.
    const QString prenom = prenomLu.trimmed().isEmpty() ? eleve.GetNomMajuscule() : prenomLu;
    ligne(QStringLiteral("Concerne:  ") + eleve.GetNomMajuscule() + QLatin1Char(' ') + prenomLu +
          QStringLiteral(", ") + (eleve.Classe ? eleve.Classe->GetLibelle() : QString()));
    ligne();
    ligne();
    // A pupil who is of age is addressed by name, otherwise the parents are.
    ligne(eleve.IsMajeur() ? prenom + QLatin1Char(',') : QStringLiteral("Madame, Monsieur,"));
    ligne();
    if (DateOnly(debut) != DateOnly(fin))
        ligne(QStringLiteral("Notre relevé d'absences pour la période du ") + FormatDateLong(debut) +
              QStringLiteral(" au ") + FormatDateLong(fin));
    else
        ligne(QStringLiteral("Notre relevé d'absences de la journée du ") + FormatDateLong(debut));
    ligne();
    // H counts as a vowel here: "Hugo" gives "indique qu'Hugo", "Marc" gives "indique que Marc".
    // The emptiness test protects at(0).
    const bool voyelle = !prenom.isEmpty() && QStringLiteral("AEHIOU").contains(prenom.toUpper().at(0));
    ligne((voyelle ? QStringLiteral("indique qu'") : QStringLiteral("indique que ")) + prenom +
          QStringLiteral(" s'est") +
          (NoticeMasculin(eleve.GetInfo().SEXE_TYPE) ? QStringLiteral(" absenté ")
                                                     : QStringLiteral(" absentée ")) +
          (jours.size() == 1 ? QStringLiteral("ce :") : QStringLiteral("aux dates suivantes :")));
    ligne();
    for (const TJourCarteAbsence &jour : jours)
        ligne(LigneJourNotice(jour, regles));

    // This count takes no dates, so it can differ from the days listed above for the period.
    const int demiJours = eleve.CountUnjustifiedHalfDays();
    if (demiJours > 0) {
        ligne();
        ligne();
        TLigneNotice &attention =
            ligne(QStringLiteral("A ce jour, ") + prenomLu + QStringLiteral(" compte ") +
                  QString::number(demiJours) +
                  (demiJours < 2 ? QStringLiteral(" demi-jour d'absences injustifiées.")
                                 : QStringLiteral(" demi-jours d'absences injustifiées.")));
        attention.Entete = QStringLiteral("ATTENTION : ");
    }
    // This test stands apart from the count above: the red warning does not depend on the
    // ATTENTION paragraph being written.
    if (!eleve.IsBelowMaxDemiJours()) {
        TLigneNotice &vide = ligne();
        vide.Couleur = Qt::red;
        vide.Gras = true;
        TLigneNotice &mot = ligne(QStringLiteral(
            "Les absences mentionnées ne peuvent plus être justifiées par un mot d'excuse écrit."));
        mot.Couleur = Qt::red;
        mot.Gras = true;
    }
    // The release has to come after the half-day count and the maximum test, which ask the pupil
    // about his absences. Below this point only textes is read, and the absences pointer must not
    // be used again.
    if (libere)
        eleve.ReleaseAbsences();

    ligne();
    ligne();
    // An empty text adds no paragraph here, leaving just the blank ones around it.
    for (const QString &l : LignesTexte(textes.ComplementMail))
        ligne(l);
    ligne();
    ligne();
    for (const QString &l : LignesTexte(textes.BasDePage))
        ligne(l).Gras = true;
    return lignes;
}
