/*
 * Builds the printable recaps of pupils' report cards as trees of text records under a document
 * template. A recap starts with NouveauRecap, walks pupils either by identifier, by class or from
 * a ready list of pointers, and copies labels, remarks and results into TNoeudDocument nodes. A
 * pupil's cards are released right after his record is built, so nodes hold texts and no pointer
 * into a card may outlive its turn. TermineRecap must come last: it drops childless records, then
 * sets the report variables and decides whether an empty result is refused with a message. The
 * exported helpers on chosen comments and labels feed the class recaps and can be called on their
 * own.
 */
#include "reportcard/RecapitulatifsBulletin.h"

#include "core/GlobalRecords.h"
#include "documents/ReportFields.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_Commentaires.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/evaluation/MatieresClasseCompetences.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_InfosInscription.h"
#include "reportcard/BulletinDocuments.h"

namespace {

// The model name serves twice: it is kept on the list and also used to fetch the template, so the
// two cannot disagree. No record or variable is set yet; TermineRecap supplies the variables.
TListeDeliberation NouveauRecap(const QString &modele, const QString &titre)
{
    TListeDeliberation l;
    l.Modele = modele;
    l.Titre = titre;
    l.Gabarit = TFrmBulletinDocument::Modele(modele);
    return l;
}

// The current card; null when the pupil has none (any other failure ends
// the print).
TBulletinEleve *CarteRecap(TEleve &eleve)
{
    try {
        return eleve.GetBulletin();
    } catch (const ENoBulletinEleve &) {
        return nullptr;
    }
}

// Each comment chosen by each line of the period, in line order.
void PourCommentairesRecap(TBulletinElevePeriode *periode,
                           const std::function<void(TBulletinEleveMatiere &, TCommentaire *)> &action)
{
    // A null period gives no lines and the action is not called, which lets callers pass the
    // result of a failed period lookup without testing it first.
    TBulletinEleveMatieres *lignes = periode ? periode->GetMatieres() : nullptr;
    for (int i = 0; lignes && i < lignes->Count(); ++i) {
        TBulletinEleveMatiere *ligne = lignes->GetItem(i);
        TBulletinEleveMatiereCommentaires *choisis = ligne->GetCommentaires();
        // Chosen entries that carry no comment are passed over, so the action can use its pointer
        // directly. The same comment can reach the action several times, once per choice; removing
        // duplicates is left to the callers.
        for (int j = 0; choisis && j < choisis->Count(); ++j)
            if (TCommentaire *com = choisis->GetItem(j)->Commentaire)
                action(*ligne, com);
    }
}

// The titular's display name, " / " and the co-titular's.
QString TitulairesRecap(TEleve &eleve)
{
    // Names are collected before joining, so a lone titular or lone co-titular is printed without
    // a stray separator.
    QStringList noms;
    if (const TProfesseur *t = eleve.GetTitulaire())
        noms << t->GetDisplayName();
    if (const TProfesseur *t = eleve.GetCotitulaire())
        noms << t->GetDisplayName();
    return noms.join(QStringLiteral(" / "));
}

// The co-titular's display name when there is one, else the titular's.
QString TitulaireOuCoRecap(TEleve &eleve)
{
    if (const TProfesseur *t = eleve.GetCotitulaire())
        return t->GetDisplayName();
    if (const TProfesseur *t = eleve.GetTitulaire())
        return t->GetDisplayName();
    return QString();
}

QString ClasseRecap(const TEleve &eleve)
{
    return eleve.Classe ? eleve.Classe->GetLibelle() : QString();
}

// Removes the nodes without children and keeps the order of the others. It looks at one level
// only: a node whose children are themselves empty stays, so a recap with deeper levels has to
// prune those itself before its record is added.
void RetireVidesRecap(QList<TNoeudDocument> &noeuds)
{
    noeuds.erase(std::remove_if(noeuds.begin(), noeuds.end(),
                                [](const TNoeudDocument &n) { return n.Enfants.isEmpty(); }),
                 noeuds.end());
}

void VariablesRecap(TListeDeliberation &l, const TContexteListes &c)
{
    l.Pose(QStringLiteral("NomEcole"), GlobalParams.NOM_OFFIC);
    l.Pose(QStringLiteral("AnneeScolaire"), c.Ecole->GetLibelleAnneeScolaire());
}

// Class recaps take the locality as well, and spell the school year from its first year instead of
// using the school's label: 2023 gives "2023-2024".
void VariablesClassesRecap(TListeDeliberation &l, const TContexteListes &c)
{
    l.Pose(QStringLiteral("NomEcole"), GlobalParams.NOM_OFFIC);
    l.Pose(QStringLiteral("LocaliteEcole"), GlobalParams.LOCA_ECOLE);
    l.Pose(QStringLiteral("AnneeScolaire"), QString::number(c.Ecole->AnneeScolaire) + QLatin1Char('-') +
                                                QString::number(c.Ecole->AnneeScolaire + 1));
}

// Records left without child dropped, the report's variables, and the box
// an empty print shows (none: the empty report is shown).
void TermineRecap(TListeDeliberation &l, const TContexteListes &c,
                  void (*variables)(TListeDeliberation &, const TContexteListes &),
                  TBoiteListe vide = TBoiteListe::Aucune, const QString &texte = {})
{
    // Pruning comes before the emptiness test: a recap whose pupils all ended without children
    // must count as empty, otherwise the message would not be shown.
    RetireVidesRecap(l.Noeuds);
    variables(l, c);
    if (vide != TBoiteListe::Aucune && l.Noeuds.isEmpty())
        l.Refuse(vide, texte);
}

QString ProgressionTexteRecap(const TEleve &e)
{
    return e.NOM.toUpper() + QLatin1Char(' ') + e.PRENOM;
}

// The pupils of the identifiers, known to the year.
QList<TEleve *> ElevesRecap(const TContexteListes &c, const QStringList &ids)
{
    QList<TEleve *> eleves;
    for (const QString &id : ids) {
        // The text must be a whole number once trimmed: " 12 " finds pupil 12, while "12b" or an
        // empty text leaves ok false and is skipped without message. An identifier given twice
        // yields the pupil twice.
        bool ok = false;
        const int n = id.trimmed().toInt(&ok);
        if (TEleve *e = ok ? c.Ecole->GetEleveById(n) : nullptr)
            eleves << e;
    }
    return eleves;
}

// The pupils of the identifiers in turn; each one's cards released after
// it, then its progress.
void PourElevesRecap(const TContexteListes &c, const QStringList &ids,
                     const std::function<void(TEleve &)> &action)
{
    // All identifiers are resolved before the first pupil is handled, so the total given to the
    // progress callback counts the pupils found, not the identifiers received.
    const QList<TEleve *> eleves = ElevesRecap(c, ids);
    for (int i = 0; i < eleves.size(); ++i) {
        TEleve &e = *eleves.at(i);
        action(e);
        // Release follows the action even when the action returned early, since a return inside a
        // lambda ends only that call. The action must therefore have copied what it needs from the
        // card.
        LibereBulletinsEleve(c, e);
        if (c.Progression)
            c.Progression(i + 1, int(eleves.size()), ProgressionTexteRecap(e));
    }
}

// Keeps the order of the keys and drops those the school does not know. An empty result is what
// the class recaps test to refuse the print, so a selection made only of unknown keys is treated
// like no selection.
QList<TClasse *> ClassesRecap(const TContexteListes &c, const QStringList &cles)
{
    QList<TClasse *> classes;
    for (const QString &cle : cles)
        if (TClasse *classe = c.Ecole->GetClasseByKey(cle))
            classes << classe;
    return classes;
}

// Chooses three things in CommentairesRecap: the template, the way the period is found, and
// whether lines without remark are kept.
enum class TGenreCommentaires { Periode, DernierePeriode, FeuilleDeRoute };

// The class of a card's definition, by its study and grid codes.
TClasse *ClasseDeCarteRecap(const TContexteListes &c, const TBulletinEleve &b)
{
    // Without a definition on the card the loop does not run and null is returned. A class with an
    // empty grid code fits any grid of the same study code, and the first class that fits in the
    // school's order is taken.
    const TClasseBulletin *d = b.ClasseBulletin;
    for (int i = 0; d && i < c.Ecole->NbClasses(); ++i) {
        TClasse *classe = c.Ecole->GetClasse(i);
        if (classe->ClasseCode == d->CODEETUDE &&
            (classe->GrilleCode.isEmpty() || classe->GrilleCode == d->CODEGRILLE))
            return classe;
    }
    return nullptr;
}

// Same text as TitulairesRecap, but read from a class instead of a pupil, because an earlier card
// is printed with its own class. A null class gives an empty text.
QString TitulairesClasseRecap(const TClasse *classe)
{
    QStringList noms;
    if (const TProfesseur *t = classe ? classe->GetTitulaire() : nullptr)
        noms << t->GetDisplayName();
    if (const TProfesseur *t = classe ? classe->GetCotitulaire() : nullptr)
        noms << t->GetDisplayName();
    return noms.join(QStringLiteral(" / "));
}

// Common body of the three remark recaps. For each pupil it finds the card, then the period, then
// writes one child per subject line and a last one for the titular's comment. The number matters
// only for the Periode kind; the earlier card is used only when ancien is set.
TListeDeliberation CommentairesRecap(const TContexteListes &c, const QStringList &ids,
                                     TGenreCommentaires genre, int numero, bool ancien = false)
{
    const QString modele = genre == TGenreCommentaires::Periode ? QStringLiteral("BulletinCommentaire")
                           : genre == TGenreCommentaires::DernierePeriode
                               ? QStringLiteral("CommentairesPeriode")
                               : QStringLiteral("FeuilleDeRouteInformative");
    TListeDeliberation l = NouveauRecap(modele, QStringLiteral("Commentaires de périodes"));
    PourElevesRecap(c, ids, [&](TEleve &e) {
        // Either source can leave b null. Only the road map then creates a card; for the other
        // kinds the pupil simply gets no record.
        TBulletinEleve *b = ancien ? e.GetAncienBulletin() : CarteRecap(e);
        if (!b && genre == TGenreCommentaires::FeuilleDeRoute) {
            // The one write of the recaps; the card saves in its own transaction.
            e.CreeBulletin();
            // The pupil's cards are released between creation and the new lookup, so b is a
            // pointer obtained after the release and not one the release could have invalidated.
            // If the lookup still finds no card, b stays null and the pupil is skipped.
            e.ReleaseBulletins();
            b = CarteRecap(e);
        }
        TBulletinElevePeriode *p = nullptr;
        // Only the Periode kind asks for a period by its number; the other two take the last one
        // that has been filled in. A null period means no record for this pupil.
        if (b)
            p = genre == TGenreCommentaires::Periode ? b->GetPeriodes()->GetByNum(numero)
                                                     : b->GetDernierePeriodeRemplieObjet();
        if (p) {
            // For an earlier card, class and titulars come from the class matching that card's
            // definition, not from the pupil's present class. When no class matches, both are
            // printed empty and the record is kept.
            TClasse *classeAncienne = ancien ? ClasseDeCarteRecap(c, *b) : nullptr;
            const QString titulaires = ancien ? TitulairesClasseRecap(classeAncienne) : TitulairesRecap(e);
            TNoeudDocument n(e.GetNomPrenom());
            n.Pose(QStringLiteral("Classe"),
                   ancien ? (classeAncienne ? classeAncienne->GetLibelle() : QString()) : ClasseRecap(e));
            n.Pose(QStringLiteral("TITULAIRE"), titulaires);
            n.Pose(QStringLiteral("NomPeriode"), p->GetLibelle());
            n.Pose(QStringLiteral("NomEleve"), e.GetNomPrenom());
            TBulletinEleveMatieres *lignes = p->GetMatieres();
            for (int j = 0; j < lignes->Count(); ++j) {
                TBulletinEleveMatiere *ligne = lignes->GetItem(j);
                const QString remarque = ligne->GetRemarques();
                // A blank remark removes the line from the comment recaps, spaces alone counting
                // as blank. The road map keeps the line because it also has a mark to show.
                if (genre != TGenreCommentaires::FeuilleDeRoute && remarque.trimmed().isEmpty())
                    continue;
                TNoeudDocument m(ligne->GetLibelleMatiere());
                m.Pose(QStringLiteral("Cours"), ligne->GetLibelleMatiere());
                QString profs;
                ligne->GetProfesseurs(profs);
                m.Pose(QStringLiteral("NomProfesseur"), profs);
                m.Pose(QStringLiteral("Remarques"), remarque);
                // The mark is set for the road map only, and only when there is one. A code
                // recognised by IsCodeNC is printed alone; any other mark gets the period's total
                // behind it, so "14" in a period out of 20 gives "14/20".
                if (genre == TGenreCommentaires::FeuilleDeRoute && !ligne->COTE.isEmpty()) {
                    if (c.Ecole->IsCodeNC(ligne->COTE))
                        m.Pose(QStringLiteral("CoteMat"), ligne->COTE);
                    else
                        m.Pose(QStringLiteral("CoteMat"),
                               ligne->COTE + QLatin1Char('/') +
                                   EvalNumbers::FormatGeneral(p->GetCoteTotale(), 3));
                }
                n.Enfants.append(m);
            }
            const QString commentaire = p->GetCommentaireTitulaire();
            // The titular's comment is added after the subjects as if it were one more line. It
            // counts as a child, so a pupil with no subject remark at all still keeps his record
            // when this comment is filled in.
            if (!commentaire.trimmed().isEmpty()) {
                const bool route = genre == TGenreCommentaires::FeuilleDeRoute;
                // Only the node's own name differs between the road map and the comment recaps;
                // the Cours field posed next is the same for both.
                TNoeudDocument t(route ? QStringLiteral("Commentaire du titulaire")
                                       : QStringLiteral("Titulaire"));
                t.Pose(QStringLiteral("Cours"), QStringLiteral("Commentaire du titulaire"));
                t.Pose(QStringLiteral("NomProfesseur"), titulaires);
                t.Pose(QStringLiteral("Remarques"), commentaire);
                n.Enfants.append(t);
            }
            l.Noeuds.append(n);
        }
    });
    // When no pupil has anything to show, the list is refused with an information box instead of
    // printing an empty report.
    TermineRecap(l, c, VariablesRecap, TBoiteListe::Information, MessageRienAImprimer);
    return l;
}

// The pupils of the classes who have not left, class by class, with progress.
void PourClassesRecap(const TContexteListes &c, const QList<TClasse *> &classes,
                      const TClasseParcourue &parClasse,
                      const std::function<void(TClasse &, TEleve &)> &action)
{
    for (int i = 0; i < classes.size(); ++i) {
        TClasse &classe = *classes.at(i);
        // The callback is optional, an empty std::function being skipped. It runs before the
        // progress call and before any pupil of the class is read, even when the class has no
        // pupil to print.
        if (parClasse)
            parClasse(&classe);
        // Progress counts classes here, not pupils, and is reported before the class is walked,
        // whereas PourElevesRecap reports once a pupil is done.
        if (c.Progression)
            c.Progression(i + 1, int(classes.size()), classe.GetLibelle());
        for (int j = 0; j < classe.NbEleves(); ++j) {
            TEleve *e = classe.GetEleve(j);
            if (!e || e->FlgSortie)
                continue;
            action(classe, *e);
            LibereBulletinsEleve(c, *e);
        }
    }
}

// Head record shared by the two class recaps. Name and first name are posed as separate fields,
// unlike the pupil recaps, which pose them as one text.
TNoeudDocument EleveClasseRecap(const TEleve &e, const TClasse &classe, const QString &periode)
{
    TNoeudDocument n(e.GetNomMajuscule());
    n.Pose(QStringLiteral("NomEleve"), e.GetNomMajuscule());
    n.Pose(QStringLiteral("PrenomEleve"), e.PRENOM);
    n.Pose(QStringLiteral("Classe"), classe.GetLibelle());
    n.Pose(QStringLiteral("LibellePeriode"), periode);
    return n;
}

} // namespace

// Falls back to the line's own label when the class subject, its subject or the official label is
// missing, so callers need not test any of these links.
QString LibelleOfficielCours(const TBulletinEleveMatiere &ligne)
{
    const TMatiereClasse *mc = ligne.GetMatiereClasse();
    if (mc && mc->Matiere && !mc->Matiere->LIBELLE_OFFICIEL.isEmpty())
        return mc->Matiere->LIBELLE_OFFICIEL;
    return ligne.GetLibelleMatiere();
}

// Comments are compared by pointer, so two distinct comments with the same text both stay. The
// list is added to, not cleared: a caller can gather several periods into one list, and comments
// already in it are not added again.
void ListeCommentairesPeriode(TBulletinElevePeriode *periode, QList<TCommentaire *> &liste)
{
    PourCommentairesRecap(periode, [&](TBulletinEleveMatiere &, TCommentaire *com) {
        if (!liste.contains(com))
            liste.append(com);
    });
}

QList<TCommentaireChoisi> CommentairesChoisis(TBulletinElevePeriode *periode)
{
    QList<TCommentaireChoisi> choisis;
    PourCommentairesRecap(periode, [&](TBulletinEleveMatiere &ligne, TCommentaire *com) {
        // Linear search by pointer, which keeps the order of first appearance without a second
        // index.
        auto it = std::find_if(choisis.begin(), choisis.end(),
                               [com](const TCommentaireChoisi &c) { return c.Commentaire == com; });
        if (it == choisis.end()) {
            choisis.append(TCommentaireChoisi{com, {}});
            // Appending can move the list's storage and invalidate the iterator, so it is taken
            // again from the new end, which is the entry just added.
            it = choisis.end() - 1;
        }
        // A line that chose the same comment twice is recorded once.
        if (!it->Lignes.contains(&ligne))
            it->Lignes.append(&ligne);
    });
    return choisis;
}

// Comments without a parent contribute nothing here. The order of categories follows the first
// comment of each: parents A, B, A give A, B.
void ListeCategoriesCommentaires(const QList<TCommentaire *> &commentaires, QList<TCommentaire *> &liste)
{
    for (TCommentaire *com : commentaires)
        if (com && com->Parent && !liste.contains(com->Parent))
            liste.append(com->Parent);
}

// Walks the lines again for one given comment. Labels are not made unique: two lines with the same
// label that both chose it give that label twice. A null period gives an empty text.
QString CoursDuCommentaire(const TCommentaire *commentaire, TBulletinElevePeriode *periode)
{
    QStringList cours;
    TBulletinEleveMatieres *lignes = periode ? periode->GetMatieres() : nullptr;
    for (int i = 0; lignes && i < lignes->Count(); ++i) {
        TBulletinEleveMatiere *ligne = lignes->GetItem(i);
        TBulletinEleveMatiereCommentaires *choisis = ligne->GetCommentaires();
        if (choisis && choisis->FindByCommentaire(commentaire))
            cours << LibelleOfficielCours(*ligne);
    }
    return cours.join(QLatin1Char(','));
}

QString PeriodesRecapitulatif(const QList<int> &positions)
{
    QStringList p;
    for (int pos : positions)
        p << QStringLiteral("P") + QString::number(pos);
    // The renaming works on the joined text, one pair after the other over the whole string.
    // Positions 0, 2 and 3 give "P0, P2, P3", then "P0, P2, EX1", then "P0, P3, EX1", then "P1,
    // P3, EX1". Starting with P0 instead would turn it into P1, then P2, and so on.
    QString t = p.join(QStringLiteral(", "));
    // In this order, so that a renamed period is not renamed again.
    const char *const remplacements[][2] = {
        {"P4", "EX2"}, {"P3", "EX1"}, {"P2", "P3"}, {"P1", "P2"}, {"P0", "P1"}};
    for (const auto &r : remplacements)
        t.replace(QString::fromLatin1(r[0]), QString::fromLatin1(r[1]));
    return t;
}

TListeDeliberation CommentairesPeriode(const TContexteListes &c, const QStringList &eleves, int periode,
                                       bool ancienBulletin)
{
    return CommentairesRecap(c, eleves, TGenreCommentaires::Periode, periode, ancienBulletin);
}

TListeDeliberation CommentairesDernierePeriode(const TContexteListes &c, const QStringList &eleves)
{
    // The 0 is a filler: the period number is read only for the Periode kind.
    return CommentairesRecap(c, eleves, TGenreCommentaires::DernierePeriode, 0);
}

TListeDeliberation FeuilleDeRoute(const TContexteListes &c, const QStringList &eleves)
{
    return CommentairesRecap(c, eleves, TGenreCommentaires::FeuilleDeRoute, 0);
}

TListeDeliberation CommentairesComplementaires(const TContexteListes &c, const QStringList &cles,
                                               const TClasseParcourue &parClasse)
{
    TListeDeliberation l = NouveauRecap(QStringLiteral("RapportConseil"), QStringLiteral("Commentaires"));
    const QList<TClasse *> classes = ClassesRecap(c, cles);
    // Tested before any card is read. The list goes back refused and without its variables, since
    // there is nothing to print.
    if (classes.isEmpty()) {
        l.Refuse(TBoiteListe::Avertissement, MessageSelectionClasses);
        return l;
    }
    PourClassesRecap(c, classes, parClasse, [&](TClasse &classe, TEleve &e) {
        TBulletinEleve *b = CarteRecap(e);
        TBulletinElevePeriode *p = b ? b->GetDernierePeriodeRemplieObjet() : nullptr;
        QList<TCommentaire *> commentaires, categories;
        ListeCommentairesPeriode(p, commentaires);
        // A pupil without card or without filled period also ends here, because a null p leaves
        // the list empty. Past this return p cannot be null, which the use of its label below
        // relies on.
        if (commentaires.isEmpty())
            return;
        ListeCategoriesCommentaires(commentaires, categories);
        TNoeudDocument n = EleveClasseRecap(e, classe, p->GetLibelle());
        // One pass over the pupil's comments per category, so comments stay in order of first
        // choice inside each category. A comment without parent matches no category; a pupil who
        // has only such comments ends with a childless record, which TermineRecap drops.
        for (TCommentaire *cat : categories) {
            TNoeudDocument t(cat->Libelle);
            t.Pose(QStringLiteral("Titre"), cat->Libelle);
            for (TCommentaire *com : commentaires) {
                if (com->Parent != cat)
                    continue;
                TNoeudDocument m(com->Libelle);
                m.Pose(QStringLiteral("Comment"), com->Libelle);
                m.Pose(QStringLiteral("Conseil"), com->Conseil);
                m.Pose(QStringLiteral("Cours"), CoursDuCommentaire(com, p));
                t.Enfants.append(m);
            }
            n.Enfants.append(t);
        }
        l.Noeuds.append(n);
    });
    TermineRecap(l, c, VariablesClassesRecap, TBoiteListe::Message, MessageAucuneInformation);
    return l;
}

// Turns the cards around: instead of listing comments by period, it lists each comment once, under
// it the subjects that chose it, and beside each subject the periods concerned. All periods of the
// card are read before any node is built.
TListeDeliberation RecapitulatifAnnuel(const TContexteListes &c, const QStringList &cles,
                                       const TClasseParcourue &parClasse)
{
    TListeDeliberation l = NouveauRecap(QStringLiteral("RecapitulatifCommentaire"),
                                        QStringLiteral("Récapitulatif annuel des commentaires"));
    const QList<TClasse *> classes = ClassesRecap(c, cles);
    if (classes.isEmpty()) {
        l.Refuse(TBoiteListe::Avertissement, MessageSelectionClasses);
        return l;
    }
    PourClassesRecap(c, classes, parClasse, [&](TClasse &classe, TEleve &e) {
        TBulletinEleve *b = CarteRecap(e);
        if (!b)
            return;
        TBulletinElevePeriodes *periodes = b->GetPeriodes();
        // Each comment, then each subject that chose it with its periods.
        struct TMatiereChoix
        {
            QString libelle;
            // Positions in the card's list of periods, counted from 0. They are unique and
            // ascending, since periods are walked in order and a position already present is not
            // added.
            QList<int> positions;
        };
        QList<TCommentaire *> commentaires;
        // Runs parallel to commentaires: entry k holds the subjects of comment k. Both lists must
        // grow together, as they do when a comment is first met, or the index would point to
        // another comment's subjects.
        QList<QList<TMatiereChoix>> matieres;
        for (int pos = 0; pos < periodes->Count(); ++pos) {
            PourCommentairesRecap(
                periodes->GetItem(pos), [&](TBulletinEleveMatiere &ligne, TCommentaire *com) {
                    qsizetype k = commentaires.indexOf(com);
                    if (k < 0) {
                        commentaires << com;
                        matieres << QList<TMatiereChoix>();
                        k = commentaires.size() - 1;
                    }
                    const QString libelle = LibelleOfficielCours(ligne);
                    QList<TMatiereChoix> &liste = matieres[k];
                    // Subjects are merged by label, not by line, because each period has its own
                    // lines. A comment chosen in the same subject at positions 0 and 2 becomes one
                    // entry with {0, 2}, printed "P1, P3".
                    auto it = std::find_if(liste.begin(), liste.end(),
                                           [&](const TMatiereChoix &m) { return m.libelle == libelle; });
                    if (it == liste.end()) {
                        liste.append({libelle, {}});
                        // Taken again after the append, which may have moved the list and left the
                        // old iterator dangling.
                        it = liste.end() - 1;
                    }
                    if (!it->positions.contains(pos))
                        it->positions << pos;
                });
        }
        // Label of the last period in the card's list, filled in or not, unlike the last graded
        // period used by CommentairesComplementaires. A card without periods gives an empty label.
        const QString dernier =
            periodes->Count() > 0 ? periodes->GetItem(periodes->Count() - 1)->GetLibelle() : QString();
        TNoeudDocument n = EleveClasseRecap(e, classe, dernier);
        for (int k = 0; k < commentaires.size(); ++k) {
            TNoeudDocument t(commentaires.at(k)->Libelle);
            t.Pose(QStringLiteral("Titre"), commentaires.at(k)->Libelle);
            for (const TMatiereChoix &m : matieres.at(k)) {
                TNoeudDocument s(m.libelle);
                // The template's fields are reused with another content: Comment receives the
                // subject and Conseil the periods.
                s.Pose(QStringLiteral("Comment"), m.libelle);
                s.Pose(QStringLiteral("Conseil"), PeriodesRecapitulatif(m.positions));
                t.Enfants.append(s);
            }
            n.Enfants.append(t);
        }
        l.Noeuds.append(n);
    });
    // No box is given, so when nobody has a chosen comment the empty report is shown.
    TermineRecap(l, c, VariablesClassesRecap);
    return l;
}

// Kind 2 takes the complete template and adds the "CA" results with their column and total; any
// other value behaves as the short recap. Each pupil's record holds subjects, and each subject its
// retained competences.
TListeDeliberation RecapitulatifCompetences(const TContexteListes &c, const QStringList &ids, int genre)
{
    TListeDeliberation l = NouveauRecap(genre == 2 ? QStringLiteral("RecapitulatifCompetenceComplet")
                                                   : QStringLiteral("RecapitulatifCompetence"),
                                        QStringLiteral("Récapitulatif des compétences"));
    PourElevesRecap(c, ids, [&](TEleve &e) {
        TBulletinEleve *b = CarteRecap(e);
        TBulletinElevePeriodes *periodes = b ? b->GetPeriodes() : nullptr;
        if (periodes && periodes->Count() > 0) {
            // The class subjects' competences are looked up in the school's list.
            if (b->MatieresClasse && !b->MatieresClasse->Competences)
                b->MatieresClasse->Competences = c.Ecole->GetCompetences();
            TNoeudDocument n(e.GetNomPrenom());
            n.Pose(QStringLiteral("NomEleve"), e.GetNomPrenom());
            n.Pose(QStringLiteral("Classe"), ClasseRecap(e));
            n.Pose(QStringLiteral("DateNaissance"), DateDocument(e.NAISSANCE_DATE));
            n.Pose(QStringLiteral("Age"), QString::number(e.GetAge()));
            n.Pose(QStringLiteral("Titulaire"),
                   e.GetTitulaire() ? e.GetTitulaire()->GetDisplayName() : QString());
            // Subjects come from the first period's lines only; the Count test above guarantees
            // that item 0 exists.
            TBulletinEleveMatieres *lignes = periodes->GetItem(0)->GetMatieres();
            for (int j = 0; j < lignes->Count(); ++j) {
                TBulletinEleveMatiere *ligne = lignes->GetItem(j);
                TMatiereClasseCompetences *competences = ligne->GetCompetencesMatiere();
                if (!competences || competences->Count() == 0)
                    continue;
                int acquis = 0, enCours = 0, nonAcquis = 0;
                // The three totals are computed once per subject and then repeated on each of its
                // competences. They come from the line itself, not from counting the rows kept
                // below.
                ligne->CompteCompetences(acquis, enCours, nonAcquis);
                TNoeudDocument m(ligne->GetLibelleMatiere());
                m.Pose(QStringLiteral("NomMatiere"), ligne->GetLibelleMatiere());
                TBulletinEleveMatiereCompetences *evaluees = ligne->GetCompetences();
                for (int k = 0; k < competences->Count(); ++k) {
                    const TCompetence *comp = competences->GetCompetence(k);
                    // Headings in the competence list are not evaluated and are left out, as is
                    // the whole subject when it has no evaluations.
                    if (!comp || comp->Titre || !evaluees)
                        continue;
                    QString resultat;
                    evaluees->GetEvaluationFinale(comp, resultat);
                    // A competence with any other result, including an empty one, is not printed.
                    // "CA" passes only for kind 2, the one whose template receives the EnCours
                    // field.
                    const bool garde = resultat == QLatin1String("A") || resultat == QLatin1String("NA") ||
                                       (genre == 2 && resultat == QLatin1String("CA"));
                    if (!garde)
                        continue;
                    TNoeudDocument s(comp->Libelle);
                    s.Pose(QStringLiteral("NumCompetence"), comp->Numero);
                    s.Pose(QStringLiteral("Competence"), comp->Libelle);
                    // The result is written in the column it belongs to and the others are posed
                    // empty: with kind 2, "NA" gives Acquis "", NonAcquis "NA" and EnCours "".
                    s.Pose(QStringLiteral("Acquis"), resultat == QLatin1String("A") ? resultat : QString());
                    s.Pose(QStringLiteral("NonAcquis"),
                           resultat == QLatin1String("NA") ? resultat : QString());
                    if (genre == 2)
                        s.Pose(QStringLiteral("EnCours"),
                               resultat == QLatin1String("CA") ? resultat : QString());
                    s.Pose(QStringLiteral("TotAcquis"), QString::number(acquis));
                    s.Pose(QStringLiteral("TotNonAcquis"), QString::number(nonAcquis));
                    if (genre == 2)
                        s.Pose(QStringLiteral("TotEnCours"), QString::number(enCours));
                    m.Enfants.append(s);
                }
                // Subjects without retained competence are dropped here, because TermineRecap
                // looks only at the pupil level. A pupil left without subject is then dropped
                // there.
                if (!m.Enfants.isEmpty())
                    n.Enfants.append(m);
            }
            l.Noeuds.append(n);
        }
    });
    TermineRecap(l, c, VariablesRecap);
    return l;
}

TListeDeliberation CommentairesModulaires(const TContexteListes &c, const QList<TEleve *> &eleves)
{
    TListeDeliberation l =
        NouveauRecap(QStringLiteral("CommentairesModules"), QStringLiteral("Commentaires Modulaire"));
    // The pupils come as pointers, so this walk does not go through PourElevesRecap: it skips null
    // entries, releases the cards itself and reports no progress.
    for (TEleve *e : eleves) {
        if (!e)
            continue;
        TBulletinEleve *b = CarteRecap(*e);
        TBulletinElevePeriodes *periodes = b ? b->GetPeriodes() : nullptr;
        if (periodes && periodes->Count() > 0) {
            // The configured schools print the percentage as a colour, and
            // as a number for a colour-blind pupil only.
            const bool couleurs = GlobalParams.FaseParticulier && c.CouleurModule;
            // The health record is read only when colours are in use; otherwise the test stops at
            // the first operand and the pupil counts as not colour-blind.
            const bool daltonien = couleurs && TSanteEleve(e->ELEVE_ID).GetDetail()->FLG_DALTONIEN != 0;
            TNoeudDocument n(e->GetNomPrenom());
            n.Pose(QStringLiteral("NomEleve"), e->GetNomPrenom());
            n.Pose(QStringLiteral("Classe"), ClasseRecap(*e));
            n.Pose(QStringLiteral("Titulaire"), TitulaireOuCoRecap(*e));
            TBulletinEleveMatieres *lignes = periodes->GetItem(0)->GetMatieres();
            for (int j = 0; j < lignes->Count(); ++j) {
                TBulletinEleveMatiere *ligne = lignes->GetItem(j);
                TNoeudDocument m(ligne->GetLibelleMatiere());
                m.Pose(QStringLiteral("Cours"), ligne->GetLibelleMatiere());
                QString profs;
                ligne->GetProfesseurs(profs);
                m.Pose(QStringLiteral("NomProfesseur"), profs);
                // SEUIL bounds the module numbers read, from 1 to SEUIL included. Zero, or a line
                // without class subject, gives no module, and the subject is dropped for lack of
                // children.
                const int seuil = ligne->GetMatiereClasse() ? ligne->GetMatiereClasse()->SEUIL : 0;
                TBulletinEleveMatiereModules *modules = seuil > 0 ? ligne->GetModules() : nullptr;
                for (int num = 1; modules && num <= seuil; ++num) {
                    const TBulletinEleveMatiereModule *mod = modules->GetByNum(num);
                    // The remark decides whether a module is printed: one with a percentage but a
                    // blank remark is left out.
                    if (!mod || mod->REMARQUES.trimmed().isEmpty())
                        continue;
                    TNoeudDocument s(QStringLiteral("Module ") + QString::number(num));
                    s.Pose(QStringLiteral("Module"), QString::number(num));
                    double v = 0;
                    const QString pourcent = mod->POURCENTAGE.trimmed();
                    // Without percentage neither the failure flag nor the percentage is posed
                    // here, so a missing result is not presented as "0", which means not failed.
                    if (!pourcent.isEmpty()) {
                        s.Pose(QStringLiteral("ModuleEchec"),
                               mod->IsEchec() ? QStringLiteral("1") : QStringLiteral("0"));
                        // The sign is added only to text that reads as a number: "75" gives "75%",
                        // while a word or code is printed as it stands.
                        s.Pose(QStringLiteral("ModulePourcent"), EvalNumbers::ReadNumber(pourcent, &v)
                                                                     ? pourcent + QLatin1Char('%')
                                                                     : pourcent);
                    }
                    // In colour mode the percentage is posed a second time, after the plain one:
                    // without the sign for a colour-blind pupil, empty for the others, who get the
                    // colour instead. The order matters, as this is the value meant for colour
                    // mode.
                    if (couleurs) {
                        s.Pose(QStringLiteral("ModuleCouleur"),
                               QString::number(c.CouleurModule(pourcent, false, true)));
                        s.Pose(QStringLiteral("ModulePourcent"), daltonien ? pourcent : QString());
                    }
                    s.Pose(QStringLiteral("Remarques"), mod->REMARQUES);
                    m.Enfants.append(s);
                }
                n.Enfants.append(m);
            }
            // Subjects without module remark, then pupils without subject.
            RetireVidesRecap(n.Enfants);
            l.Noeuds.append(n);
        }
        // Runs for pupils without card too, since it stands outside the test on the periods.
        LibereBulletinsEleve(c, *e);
    }
    TermineRecap(l, c, VariablesRecap, TBoiteListe::Message, MessageAucuneInformation);
    return l;
}

// Lists pupils with their postponed subjects, keeping only those whose TYPE_RESULTAT is 3 or 30.
// The test comes before the subjects are gathered, so the others cost no further reading.
TListeDeliberation ExamensSecondeSession(const TContexteListes &c, const QList<TEleve *> &eleves)
{
    TListeDeliberation l =
        NouveauRecap(QStringLiteral("FrmDoc2Niveaux"), QStringLiteral("Liste des examens de 2e session"));
    for (TEleve *e : eleves) {
        if (!e)
            continue;
        const int code = e->GetEtude().TYPE_RESULTAT;
        if (code != 3 && code != 30)
            continue;
        TNoeudDocument n(e->GetNomPrenom());
        n.Pose(QStringLiteral("NomEleve"), e->GetNomPrenom());
        n.Pose(QStringLiteral("Classe"), ClasseRecap(*e));
        n.Pose(QStringLiteral("Titulaire"), TitulaireOuCoRecap(*e));
        QStringList matieres;
        // The subjects come back as plain texts, so the record stays valid once the pupil's cards
        // are released below.
        ListeMatieresAjournees(*e, matieres);
        for (const QString &m : matieres) {
            TNoeudDocument s(m);
            s.Pose(QStringLiteral("Cours"), m);
            n.Enfants.append(s);
        }
        LibereBulletinsEleve(c, *e);
        l.Noeuds.append(n);
    }
    // A pupil with a retained result but no postponed subject has a childless record and
    // disappears here; if none remains, a message replaces the report.
    TermineRecap(l, c, VariablesRecap, TBoiteListe::Message, MessageAucuneInformation);
    return l;
}
