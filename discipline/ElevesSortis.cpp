/*
 * Builds the rows of the exits and lunch-time lists, sorts them by column, and prepares the
 * wording and recipients of the early-exit letter. The row builders read ids and times from the
 * register passed in, look each pupil up in the school and skip the ids it doesn't know. Exit rows
 * are also marked regular or not by matching the pupil's permissions with the register's day. The
 * sorter works on the finished rows and remembers the last column and direction between clicks, so
 * its result depends on the clicks before. The letter functions work only on the values they are
 * given.
 */
#include "discipline/ElevesSortis.h"

#include "absences/Class_EntreeSortie.h"
#include "core/base/DateRoutines.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Sorties.h"

#include <QCollator>
#include <QLocale>
#include <QTime>
#include <algorithm>

namespace {

QString HeureSortieTexte(TDateTime t)
{
    return t.ToTime().toString(QStringLiteral("hh:mm"));
}

QString ClasseEleveSortie(const TEleve *e)
{
    return e->Classe ? e->Classe->GetLibelle() : QString();
}

// The default case is column 2, as Clic lets only 0 to 2 through. Hours compare correctly as text
// because "hh:mm" is zero-padded: "09:05" comes before "10:00".
QString CleTriSortie(const TLigneEleveSorti &l, int colonne)
{
    switch (colonne) {
    case 0:
        return l.nom;
    case 1:
        return l.classe;
    default:
        return l.heure;
    }
}

} // namespace

bool SortieCouvreJour(const QList<int> &typesSortie, TDateTime jour)
{
    // Monday = 1 ... Friday = 5 to the table's codes; weekends have none.
    static const int codes[] = {0, 2, 3, 6, 4, 5, 0, 0};
    // The ISO weekday is the index, so slot 0 is only filler. A Wednesday is 3 and gives code 6; a
    // Saturday gives 0, which is refused even if the list holds a 0.
    const int code = codes[IsoDayOfWeek(jour)];
    return code != 0 && typesSortie.contains(code);
}

// Permissions carry only a type id, so each is matched with the TLibSorties entry of the same Id
// to get its weekday code. An id without an entry adds nothing.
bool HasSortieJour(TEleve *eleve, TDateTime jour)
{
    TSortiesEleve *sorties = eleve->GetSorties();
    if (sorties->Count() == 0)
        return false;
    TLibSorties genres;
    QList<int> types;
    for (int i = 0; i < sorties->Count(); ++i)
        for (int j = 0; j < genres.Count(); ++j)
            if (genres.GetItem(j)->Id == sorties->GetItem(i)->TYPE_SORTIE_ID)
                types << genres.GetItem(j)->TYPE_SORTIE;
    return SortieCouvreJour(types, jour);
}

QList<TLigneEleveSorti> LignesSorties(TEcole *ecole, TEntreeSortie &registre, bool exceptionnelles)
{
    QList<TLigneEleveSorti> lignes;
    QStringList ids;
    registre.ListSorties(ids);
    for (const QString &texte : std::as_const(ids)) {
        const int id = texte.toInt();
        TEleve *e = ecole->GetEleveById(id);
        if (!e)
            continue;
        // Judged against the register's own day, not today, so a list for a past day keeps its
        // meaning.
        const bool reguliere = HasSortieJour(e, registre.Jour());
        if (exceptionnelles && reguliere)
            continue;
        TLigneEleveSorti l;
        l.eleveId = id;
        l.nom = e->GetNomPrenom();
        l.classe = ClasseEleveSortie(e);
        l.heure = HeureSortieTexte(registre.GetHeureSortie(id));
        l.reguliere = reguliere;
        const TDateTime mail = registre.GetDateMail(id);
        // A date of zero means no mail was sent, and dateMail then stays empty.
        if (mail.Value() > 0)
            l.dateMail = FormatDateShort(mail);
        lignes << l;
    }
    return lignes;
}

QList<TLigneEleveSorti> LignesMidi(TEcole *ecole, TEntreeSortie &registre)
{
    QList<TLigneEleveSorti> lignes;
    QStringList ids;
    registre.ListMidi(ids);
    for (const QString &texte : std::as_const(ids)) {
        const int id = texte.toInt();
        TEleve *e = ecole->GetEleveById(id);
        TDateTime entree, sortie;
        // A row needs both a known pupil and a lunch-time record; `reguliere` and `dateMail` keep
        // their defaults here.
        if (!e || !registre.GetMidi(id, entree, sortie))
            continue;
        TLigneEleveSorti l;
        l.eleveId = id;
        l.nom = e->GetNomPrenom();
        l.classe = ClasseEleveSortie(e);
        l.heure = HeureSortieTexte(sortie);
        if (entree.Value() > 0)
            l.heureEntree = HeureSortieTexte(entree);
        lignes << l;
    }
    return lignes;
}

void TTriSortis::Clic(QList<TLigneEleveSorti> &lignes, int colonne)
{
    if (colonne < 0 || colonne > 2)
        return;
    // On a fresh sorter, clicking column 0 twice gives descending, then ascending; a click on
    // column 1 starts again at descending.
    m_descendant = colonne == m_colonne ? !m_descendant : true;
    m_colonne = colonne;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    const bool desc = m_descendant;
    std::stable_sort(lignes.begin(), lignes.end(), [&](const TLigneEleveSorti &a, const TLigneEleveSorti &b) {
        const int c = collator.compare(CleTriSortie(a, colonne), CleTriSortie(b, colonne));
        // Descending swaps the comparison instead of reversing the list, so rows with equal keys
        // keep their earlier order both ways.
        return desc ? c > 0 : c < 0;
    });
}

// Meant for a fresh sorter: each pair of clicks ends ascending, and the stable class sort keeps
// the names ordered within a class. The next click on the class header therefore sorts descending.
void TTriSortis::OrdreInitial(QList<TLigneEleveSorti> &lignes)
{
    Clic(lignes, 0);
    Clic(lignes, 0);
    Clic(lignes, 1);
    Clic(lignes, 1);
}

QStringList LignesLettreSortie(const QString &prenom, const QString &nomMajuscule, const QString &classe,
                               TDateTime jour, const QString &heure, bool reguliere)
{
    // The locale is fixed so that day and month names come out in French whatever the machine's
    // settings, as in "lundi 3 mars".
    const QLocale fr(QLocale::French, QLocale::Belgium);
    QStringList l;
    l << QStringLiteral("SORTIE ANTICIPÉE") << QString() << QString() << QString();
    l << QStringLiteral("Concerne : ") + prenom + QLatin1Char(' ') + nomMajuscule + QStringLiteral(", ") +
             classe;
    l << QString() << QString() << QStringLiteral("Madame Monsieur,") << QString();
    l << QStringLiteral("Nous vous informons que votre enfant a quitté notre établissement ce ") +
             fr.toString(jour.ToDate(), QStringLiteral("dddd d MMMM")) + QStringLiteral(" à ") + heure;
    l << QString();
    // Only a regular exit rests on a permission the family gave.
    if (reguliere)
        l << QStringLiteral(
                 "et ce, suite à l'autorisation de sortie que vous lui avez accordée en début d'année.")
          << QString();
    l << QStringLiteral("Bien à vous,") << QString() << QStringLiteral("L'équipe éducative");
    return l;
}

QString SujetLettreSortie(TDateTime jour)
{
    const QLocale fr(QLocale::French, QLocale::Belgium);
    return QStringLiteral("Sortie anticipée de ce ") +
           fr.toString(jour.ToDate(), QStringLiteral("d MMMM yyyy"));
}

QList<TDestinataireSortie> DestinatairesSortie(const QList<TContactSortie> &contacts)
{
    QList<TDestinataireSortie> d;
    for (const TContactSortie &c : contacts) {
        if (c.mail.trimmed().isEmpty())
            continue;
        d << TDestinataireSortie{c.eleveId, c.mail, false};
        if (c.flgResp2 == 1 && !c.mailResp2.trimmed().isEmpty())
            d << TDestinataireSortie{c.eleveId, c.mailResp2.trimmed(), true};
    }
    return d;
}
