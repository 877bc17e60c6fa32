#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>

class TClasse;
class TEcole;
class TEleve;
class TFrais;
class TFraisItem;
class TFraisItemEleve;
class TListeEleves;

// The adaptive fee grid of a class: its pupils as rows and, per cell, the
// pupil's FRAIS_ITEM_ELEVE row. A daily fee has one cell a pupil, his tick
// of the chosen item on the chosen day; a quantity fee one a pupil and
// item, his quantity. Every tick and quantity is written at once through
// the year's TFraisItemsEleves.
class TGrilleAdaptative
{
public:
    TGrilleAdaptative(TEcole &ecole, int professeurId);

    // The year's adaptive fees not closed that concern the teacher (all of
    // them for 0), in the collection's order.
    static QList<TFrais *> FraisProposes(TEcole &ecole, int professeurId);
    // The class's pupils, or the group's, in their order; those who left
    // only with `sortis`.
    static QList<TEleve *> ElevesDeClasse(const TClasse &classe, bool sortis);
    static QList<TEleve *> ElevesDuGroupe(const TListeEleves *groupe, bool sortis);
    // Neither a Saturday nor a Sunday nor a holiday of the level.
    static bool JourOuvert(TEcole &ecole, TDateTime jour, bool fondamental);

    TEcole &Ecole() const { return m_ecole; }
    int ProfesseurId() const { return m_professeurId; }

    // The fee and its items; a daily fee with one item has it chosen, with
    // several or none nothing can be ticked.
    void ChoisitFrais(TFrais *frais);
    TFrais *Frais() const { return m_frais; }
    bool EstQuantites() const;
    bool EstPointage() const;
    const QList<TFraisItem *> &Items() const { return m_items; }
    TFraisItem *ItemChoisi() const { return m_item; }

    void SetEleves(const QList<TEleve *> &eleves) { m_eleves = eleves; }
    const QList<TEleve *> &Eleves() const { return m_eleves; }
    void SetJour(TDateTime jour) { m_jour = jour; }
    TDateTime Jour() const { return m_jour; }

    // Daily fee: the pupil's tick on the day; null when none or no item.
    TFraisItemEleve *Pointage(int ligne) const;
    // Ticks or unticks the pupil; false when nothing can be ticked.
    bool Bascule(int ligne);
    // In one transaction each; the number of rows written.
    int ToutCocher();
    int ToutDecocher();

    // Quantity fee: the pupil's row of the item, whatever its date.
    TFraisItemEleve *Quantite(int ligne, int item) const;
    enum class TSaisie { Enregistree, Effacee, Refusee };
    // Digits other than a zero store QTE and COUT_TOTAL; empty or zero
    // deletes the row; anything else, or a number beyond the column, is
    // refused and changes nothing.
    TSaisie SaisitQuantite(int ligne, int item, const QString &texte);

    // The pupils ticked on the day, or the pupils with a quantity.
    int Compte() const;
    static QString TexteCompte(int compte);

private:
    TFraisItemEleve *NouvelleLigne(const TEleve &eleve, const TFraisItem &item) const;
    // A failed write leaves the collection as the database has it.
    template <class F> auto Ecrit(F &&ecriture) -> decltype(ecriture());

    TEcole &m_ecole;
    int m_professeurId;
    TFrais *m_frais = nullptr;
    QList<TFraisItem *> m_items;
    TFraisItem *m_item = nullptr;
    QList<TEleve *> m_eleves;
    TDateTime m_jour;
};
