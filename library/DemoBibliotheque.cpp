/*
 * Builds the demo library in three saved stages: the authors, then the books with their copies,
 * then the loans, pupil by pupil. Each stage relies on the one before, since books point to
 * authors held by the same collection and loans take their copy numbers from the books just built.
 * The collection owns its objects; the local list of books only keeps their table order so that
 * later steps can pick them by position.
 */
#include "library/DemoBibliotheque.h"

#include "core/SaveTransaction.h"
#include "core/base/Exception.h"
#include "library/Class_Bibliotheque.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct DemoBiblioLivre
{
    const char *titre;
    int auteur; // index in kDemoBiblioAuteurs, -1 none
    TTypeLivre type;
    // Written with a decimal comma and kept to ASCII, because it is read with fromLatin1 while the
    // titles go through fromUtf8.
    const char *prix;
    bool achat;
    bool nonRepris;
    int exemplaires;
};

const char *const kDemoBiblioAuteurs[] = {"Hergé", "Amélie Nothomb", "Georges Simenon",
                                          "Marguerite Yourcenar"};

// Rows are picked by position further on: 0 to 2 are lent to every pupil served and need four
// copies each, row 1 also needs a fifth to withdraw, and rows 3 and 4 supply the library loans.
// Add new rows at the end.
const DemoBiblioLivre kDemoBiblioLivres[] = {
    {"Mathématiques 1re secondaire", -1, TTypeLivre::Manuel, "18,5", false, false, 6},
    {"Grammaire française", -1, TTypeLivre::Manuel, "12", false, false, 5},
    {"Atlas de Belgique et du monde", -1, TTypeLivre::Manuel, "24,95", false, false, 4},
    {"Les aventures de Tintin : Le Lotus bleu", 0, TTypeLivre::Bibliotheque, "11,95", false, false, 3},
    {"Stupeur et tremblements", 1, TTypeLivre::Bibliotheque, "8", false, false, 2},
    {"Le chien jaune", 2, TTypeLivre::Bibliotheque, "7,5", false, false, 2},
    {"Mémoires d'Hadrien", 3, TTypeLivre::Bibliotheque, "9,9", false, false, 1},
    {"Cahier d'exercices de néerlandais", -1, TTypeLivre::Autre, "6,5", true, true, 8},
    {"Calculatrice scientifique", -1, TTypeLivre::Autre, "15", false, false, 3},
};

// Turns a false result into an exception, so a failed save leaves the caller before it reaches
// Commit.
void DemoBiblioSauve(TDistributor &d)
{
    if (!d.Save())
        throw Exception(QStringLiteral("La bibliothèque de démonstration n'a pas pu être enregistrée."));
}

} // namespace

void BuildDemoBibliotheque(int anneeScolaire, const QList<int> &eleveIds)
{
    TBibliotheque biblio;
    TAuteurs *auteurs = biblio.GetAuteurs();
    {
        TSaveTransaction tx;
        tx.Track(*auteurs);
        for (const char *nom : kDemoBiblioAuteurs) {
            auto *a = new TAuteur;
            a->Nom = QString::fromUtf8(nom);
            auteurs->Add(a);
        }
        DemoBiblioSauve(*auteurs);
        tx.Commit();
    }
    QList<TLivre *> livres;
    for (const DemoBiblioLivre &d : kDemoBiblioLivres) {
        auto *l = new TLivre;
        l->Titre = QString::fromUtf8(d.titre);
        l->Auteur = d.auteur >= 0 ? auteurs->GetItem(d.auteur) : nullptr;
        l->TypeLivre = d.type;
        l->Prix = Currency::FromString(QString::fromLatin1(d.prix));
        l->Achat = d.achat;
        l->NonRepris = d.nonRepris;
        biblio.Add(l);
        l->SetNombreExemplaires(d.exemplaires);
        livres.append(l);
    }
    // A copy of the grammar lost and withdrawn: numbering goes on after it.
    livres[1]->GetExemplaires()->GetItem(4)->Obsolete = true;
    livres[1]->GetExemplaires()->GetItem(4)->Remarques = QStringLiteral("Perdu");
    DemoBiblioSauve(biblio);

    // The manuals of the year, lent in September to the first pupils; a few
    // library books, one of them brought back. The book for sale is billed
    // by the desk when lent: the demo leaves it on the shelf.
    const TDateTime rentree = TDateTime::EncodeDate(anneeScolaire, 9, 3);
    // The atlas has four copies, so a fifth pupil would index past its last one. The limit also
    // keeps the withdrawn grammar copy, at index 4, out of the loans.
    const int nbEleves = std::min<int>(static_cast<int>(eleveIds.size()), 4);
    for (int e = 0; e < nbEleves; ++e) {
        TEmprunts emprunts(eleveIds[e]);
        // Declared after the collection it tracks, so it is destroyed first.
        TSaveTransaction tx;
        tx.Track(emprunts);
        for (int m = 0; m < 3; ++m) {
            auto *p = new TEmprunt;
            // Pupil e takes the copy at index e, so no two pupils ask for the same one: the third
            // pupil gets the copies ending in -003.
            p->ExemplaireNum = livres[m]->GetExemplaires()->GetItem(e)->NumeroSerie;
            p->DateSortie = rentree;
            emprunts.AddEmprunt(p);
        }
        if (e < 2) {
            auto *p = new TEmprunt;
            p->ExemplaireNum = livres[3 + e]->GetExemplaires()->GetItem(0)->NumeroSerie;
            p->DateSortie = rentree + 14;
            emprunts.AddEmprunt(p);
            // Only the second pupil's library loan is returned: lent at offset 14 and back at 35,
            // it lasts 21.
            if (e == 1)
                p->DateEntree = rentree + 35;
        }
        DemoBiblioSauve(emprunts);
        tx.Commit();
    }
}
