#pragma once

#include "core/TBaseClasse.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

class TDatabase;

// The families of the Word models (FAMILLE_DOC): which window offers a model.
constexpr int kFamillesDocuments = 13;
constexpr std::uint8_t kFamilleContratStage = 7;
constexpr std::uint8_t kFamilleRuptureStage = 8;
constexpr std::uint8_t kFamilleDiscipline = 10;
constexpr std::uint8_t kFamilleAbsence = 11;
constexpr std::uint8_t kFamilleSignaletique = 12;

// The 13 family labels, index = family number (0 is the empty label).
const QStringList &FamillesDocuments();
// The family's label; empty outside 0 to 12.
QString FamilleDocumentLabel(int famille);
// Sub-family labels, index = sub-family number (0 is the empty label).
const QStringList &SousFamillesAbsence();
const QStringList &SousFamillesSignaletique();
// The sub-family labels of a family: those of 11 and 12, none for the others.
QStringList SousFamillesDocuments(int famille);

// One school Word model: a row of MODELES_DOCUMENTS with its file.
class TModeleDocument : public TBaseObject
{
public:
    QString Libelle;
    QString Description;
    // 0 to 12; a stored 255 (no family chosen) reads as 0.
    std::uint8_t Famille = 0;
    // -1 when the family has no sub-families; a stored 255 reads as 0.
    int SousFamille = 0;
    // Every printing is recorded in the pupil's document log.
    bool TracePrint = false;
    // The Word file (.doc or .docx), byte for byte; empty when none was stored.
    const QByteArray &GetLayout() const { return m_layout; }
    void SetLayout(const QByteArray &layout) { m_layout = layout; }
    // Loads the file into the layout; false (the layout unchanged) when it
    // cannot be read.
    bool LoadLayoutFromFile(const QString &path);
    // A letter meant for the parents (a copy for each responsable).
    bool Courrier = false;
    // Retired: kept for the document log that names it, offered no more.
    bool Obsolete = false;

    // An absence model of a level: retired rather than deleted while used.
    bool IsRetiredWhenUsed() const { return Famille == kFamilleAbsence && SousFamille > 0; }

private:
    QByteArray m_layout;
};

// Every Word model, obsolete ones included, in title order.
class TModelesDocuments : public TDistributor
{
public:
    explicit TModelesDocuments(TDatabase *db = nullptr);

    // Null when the index is out of range.
    TModeleDocument *GetItem(int index) const;
    TModeleDocument *FindById(int id) const;
    // The model with exactly this title (case-sensitive) other than `except`.
    TModeleDocument *FindByLibelle(const QString &libelle, const TModeleDocument *except = nullptr) const;

    // Adds a new model, or marks a held one modified; returns it. An empty
    // title, or a title another model already has, is refused: the result is
    // null, `refusal` gets the French reason and nothing changes: a refused
    // new model stays its caller's, to keep or free.
    TModeleDocument *AddModele(TModeleDocument *model, QString *refusal = nullptr);
    // Deletes the model (on Save), or retires it when it is an absence model
    // of a level (sub-family above 0) that a pupil's document log names: it
    // is flagged obsolete and marked modified. True when retired. A new,
    // never saved model is freed at once.
    bool DeleteModele(TModeleDocument *model);
    // How many rows of the pupils' document logs name the model.
    int CountUses(const TModeleDocument *model) const;

    // Writes every change in one transaction (or in the caller's), where the
    // deletions of absence models are checked again against the document
    // logs: a model used since DeleteModele was called is retired instead.
    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // The documents belong to no module: the change right alone.
    std::optional<TDroitEcriture> DroitEcriture() const override { return TDroitEcriture{}; }
};
