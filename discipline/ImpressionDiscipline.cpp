/*
 * Turns a disciplinary fact and its sanction into the lines two printed documents are filled from:
 * "[Field]=value" for the Word models and "name=value" for the behaviour report. HorairesImprimes
 * first copies the sanction's days into a sorted list of plain values; TexteHoraireWord and
 * PhraseHoraireRapport then put that list into words. The sort must come first, because the Word
 * text compares a day only with the one just before it. A missing fact gives an empty list of
 * lines, and no state is kept between calls.
 */
#include "discipline/ImpressionDiscipline.h"

#include "core/base/DateRoutines.h"
#include "core/base/TextRoutines.h"
#include "discipline/Class_Discipline.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <algorithm>

namespace {

// The hour is not padded but the minutes always take two digits: 8:05 gives "8h05".
QString HeureImprimee(TDateTime t)
{
    const QTime h = t.ToTime();
    return QStringLiteral("%1h%2").arg(h.hour()).arg(h.minute(), 2, 10, QLatin1Char('0'));
}

// " de 8h00 à 9h00", " à 8h30", or nothing without a start.
QString PlageImprimee(const THoraireImprime &h)
{
    // The result starts with a space so that it can follow a date directly; TexteHoraireWord has
    // to take that space off in one case.
    if (h.Debut.IsZero())
        return QString();
    if (!h.Fin.IsZero())
        return QStringLiteral(" de ") + HeureImprimee(h.Debut) + QStringLiteral(" à ") + HeureImprimee(h.Fin);
    return QStringLiteral(" à ") + HeureImprimee(h.Debut);
}

// Compares the calendar day alone, so two values of one day match whatever their times.
bool MemeJourImprime(TDateTime a, TDateTime b)
{
    return a.ToDate() == b.ToDate();
}

// An empty value still gives a line, "name=", which is not the same as leaving the name out.
void AjouteChampImprime(QStringList &champs, const QString &nom, const QString &valeur)
{
    champs << nom + QLatin1Char('=') + valeur;
}

} // namespace

QList<THoraireImprime> HorairesImprimes(TSanction *sanction)
{
    QList<THoraireImprime> r;
    if (!sanction)
        return r;
    THorairesSanction *horaires = sanction->GetHoraires();
    for (int i = 0; i < horaires->Count(); ++i) {
        const THoraireSanction *h = horaires->GetItem(i);
        r << THoraireImprime{h->DateSanction, h->HeureDebut, h->HeureFin};
    }
    // The time part of Date never decides the order: dates are compared only when the days differ,
    // and within one day the start time decides. Days equal on both keep the order the sanction
    // gave them.
    std::stable_sort(r.begin(), r.end(), [](const THoraireImprime &a, const THoraireImprime &b) {
        if (!MemeJourImprime(a.Date, b.Date))
            return a.Date < b.Date;
        return a.Debut.ToTime() < b.Debut.ToTime();
    });
    return r;
}

QString TexteHoraireWord(const QList<THoraireImprime> &horaires)
{
    // Traced on 2 October 8h00-9h00, 2 October 10h00-11h00 and 9 October 8h00-9h00: the first
    // names its day and is followed by ", "; the second is the same day, so only "de 10h00 à
    // 11h00" is added, then " et "; the third names its day again.
    QString texte;
    for (qsizetype i = 0; i < horaires.size(); ++i) {
        const THoraireImprime &h = horaires.at(i);
        QString plage = PlageImprimee(h);
        if (i == 0 || !MemeJourImprime(h.Date, horaires.at(i - 1).Date))
            texte += QStringLiteral("le ") + FormatDayMonth(h.Date);
        else if (texte.endsWith(QLatin1Char(' ')))
            plage.remove(0, 1); // ", de 10h00", one space as after a date
        texte += plage;
        // The separator is chosen by position. Sizes are signed, so with a single entry size() - 2
        // is -1 and neither branch adds anything.
        if (i == horaires.size() - 2)
            texte += QStringLiteral(" et ");
        else if (i < horaires.size() - 2)
            texte += QStringLiteral(", ");
    }
    return texte;
}

QString PhraseHoraireRapport(const QList<THoraireImprime> &horaires)
{
    // Unlike the Word text, each entry repeats its date, so this sentence doesn't depend on days
    // of the same date standing together. An empty list returns these opening words alone.
    QString texte = QStringLiteral("La sanction aura lieu ");
    for (qsizetype i = 0; i < horaires.size(); ++i) {
        const THoraireImprime &h = horaires.at(i);
        texte += QStringLiteral("le ") + FormatDayMonth(h.Date) + PlageImprimee(h);
        // The last entry is tested first, so a single entry gets its full stop and no separator.
        if (i == horaires.size() - 1)
            texte += QLatin1Char('.');
        else if (i == horaires.size() - 2)
            texte += QStringLiteral(" et ");
        else
            texte += QStringLiteral(", ");
    }
    return texte;
}

QStringList RemplitChampsDocument(TFaitDiscipline *fait)
{
    QStringList champs;
    if (!fait)
        return champs;
    AjouteChampImprime(champs, QStringLiteral("[ResumeFait]"), fait->GetTexteParent());
    AjouteChampImprime(champs, QStringLiteral("[ProfesseurFait]"), fait->NomProfesseur);
    AjouteChampImprime(champs, QStringLiteral("[DateFait]"), FormatDayMonth(fait->DateFait));
    TSanction *sanction = fait->GetSanction();
    // Without a sanction only the three lines about the fact are returned; the sanction's field
    // names are absent rather than empty.
    if (!sanction)
        return champs;
    const QList<THoraireImprime> horaires = HorairesImprimes(sanction);
    AjouteChampImprime(champs, QStringLiteral("[LibelleSanction]"), sanction->Libelle);
    // The order of the lines counts: this date stands before the one taken from the schedule under
    // the same name, so swapping them would change the printed date.
    AjouteChampImprime(champs, QStringLiteral("[DateSanction]"),
                       FormatDateShort(sanction->GetDateSanction()));
    AjouteChampImprime(champs, QStringLiteral("[TravailSanction]"), sanction->Travail);
    AjouteChampImprime(champs, QStringLiteral("[HoraireSanction]"), TexteHoraireWord(horaires));
    AjouteChampImprime(champs, QStringLiteral("[LieuSanction]"), sanction->Lieu);
    // The list is sorted, so its first entry is the earliest day. With no planned day,
    // [HeureSanction] is not in the list at all; with a day but no start time it is there and
    // empty.
    if (!horaires.isEmpty()) {
        AjouteChampImprime(champs, QStringLiteral("[DateSanction]"), FormatDateShort(horaires.first().Date));
        AjouteChampImprime(champs, QStringLiteral("[HeureSanction]"),
                           horaires.first().Debut.IsZero()
                               ? QString()
                               : horaires.first().Debut.ToTime().toString(QStringLiteral("hh:mm")));
    }
    return champs;
}

QString DisplayBandeDecision(TFaitDiscipline *fait)
{
    // The fact is tested before its sanction is asked for, so a null fact gives "FALSE".
    return fait && fait->GetSanction() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

QStringList DonneesRapportComportement(const TEleve &eleve, TFaitDiscipline *fait, TProfesseurs *professeurs)
{
    QStringList d;
    if (!fait)
        return d;
    AjouteChampImprime(d, QStringLiteral("Nom"), eleve.GetNomMajuscule());
    AjouteChampImprime(d, QStringLiteral("Prenom"), eleve.PRENOM);
    AjouteChampImprime(d, QStringLiteral("Classe"), eleve.Classe ? eleve.Classe->GetLibelle() : QString());
    AjouteChampImprime(d, QStringLiteral("Cours"), fait->Cours);
    AjouteChampImprime(d, QStringLiteral("Local"), fait->Local);
    AjouteChampImprime(d, QStringLiteral("Date"), FormatDateFull(fait->DateFait));
    // The name written on the fact wins. The teachers' list is searched only when that name is
    // empty, the id is positive and a list was passed.
    QString professeur = fait->NomProfesseur;
    if (professeur.isEmpty() && fait->ProfID > 0 && professeurs)
        if (const TProfesseur *p = professeurs->FindById(fait->ProfID))
            professeur = p->GetFullName();
    // The page asks for the name whatever it is: an unknown teacher prints blank.
    AjouteChampImprime(d, QStringLiteral("NomProfesseur"), professeur);
    AjouteChampImprime(d, QStringLiteral("TypeFait"),
                       fait->TypeFait == 1 ? QStringLiteral("(Fait répété)") : QString());
    // The detailed account is preferred; the summary replaces it when the detail is blank.
    AjouteChampImprime(d, QStringLiteral("FaitsCommis"),
                       IsBlank(fait->GetDetail()) ? fait->GetResume() : fait->GetDetail());
    AjouteChampImprime(d, QStringLiteral("DescriptionSynthetique"), fait->DescSynthetique);
    TSanction *sanction = fait->GetSanction();
    AjouteChampImprime(d, QStringLiteral("DisplayBandeDecision"), DisplayBandeDecision(fait));
    AjouteChampImprime(d, QStringLiteral("Sanction"), sanction ? sanction->Libelle : QString());
    AjouteChampImprime(d, QStringLiteral("TravailImpose"), sanction ? sanction->Travail : QString());
    // Three cases: a sanction with a date gives the full sentence, a sanction without one gives
    // "Aucune date fixée", and no sanction gives an empty line under another name, DateSanction.
    if (sanction)
        AjouteChampImprime(d, QStringLiteral("DateHoraireSanction"),
                           sanction->GetDateSanction().IsZero()
                               ? QStringLiteral("Aucune date fixée")
                               : PhraseHoraireRapport(HorairesImprimes(sanction)));
    else
        AjouteChampImprime(d, QStringLiteral("DateSanction"), QString());
    AjouteChampImprime(d, QStringLiteral("NbAnnexes"), QString::number(fait->NbAnnexes));
    AjouteChampImprime(d, QStringLiteral("Annexe"), fait->Annexe);
    AjouteChampImprime(d, QStringLiteral("TemoignagePersonnel"), fait->TemoignagePersonnel);
    AjouteChampImprime(d, QStringLiteral("TemoignageEleve"), fait->TemoignageEleve);
    AjouteChampImprime(d, QStringLiteral("Temoins"), fait->Temoins);
    return d;
}

QStringList VariablesRapportComportement(const TIdentiteEcoleRapport &ecole, int anneeScolaire)
{
    // Street and number are joined by a comma without a space. The school year is given by its
    // first year: 2024 gives "2024-2025".
    return {QStringLiteral("NomEcole=") + ecole.Nom,
            QStringLiteral("AdresseEcole=") + ecole.Rue + QLatin1Char(',') + ecole.Numero,
            QStringLiteral("CPEcole=") + ecole.CodePostal,
            QStringLiteral("LocaliteEcole=") + ecole.Localite,
            QStringLiteral("TelEcole=") + ecole.Telephone,
            QStringLiteral("AnneeScolaire=") + QString::number(anneeScolaire) + QLatin1Char('-') +
                QString::number(anneeScolaire + 1)};
}
