#pragma once

#include "core/TBaseClasse.h"

#include <QString>
#include <QStringList>

// Labels of the subject categories (index = TYPE_MATIERE) and of the
// language sub-types (index = TYPE_SOUSMATIERE).
extern const QStringList MatiereCategories;
extern const QStringList SousMatiereTypes;

enum : int {
    kMatiereReligion = 1,
    kMatiereLangue = 2,
    kMatiereFillesGarcons = 3,
};

// The stored form of the kind columns of subjects and class subjects: one
// hexadecimal digit ("A" for 10). Reading raises EConvertError otherwise.
int HexTextToInt(const QString &text);
QString IntToHexText(int value);

// Raised when a subject would take the label of another one.
class EMatiereExist : public Exception
{
public:
    using Exception::Exception;
};

class TMatiere : public TBaseObject
{
public:
    QString LIBELLE_OFFICIEL;
    QString LIBELLE_COURT;
    int TYPE_MATIERE = 0;
    QString CODE_LIEN;
    int TYPE_SOUSMATIERE = 0;
    // Set only on the composite subjects built for display: the real child
    // and parent subjects (not owned).
    TMatiere *MatiereEnfant = nullptr;
    TMatiere *MatiereParent = nullptr;
    bool FLG_EVAL_PROGRESSIVE = false;
    bool FLG_FONDAMENTAL = false;
    int CODE_OFFICIEL = 0;
    int CODE_OFFICIEL_LM2 = 0;
    int CODE_OFFICIEL_LM3 = 0;

    bool IsMatierePrincipale() const;
    bool IsAttribuable() const;
    QString GetCodeOfficielTexte() const;
};

// The school's subject catalogue, shared by every school year.
class TMatieres : public TDistributor
{
public:
    TMatieres();

    TMatiere *GetItem(int index) const { return static_cast<TMatiere *>(Items[index]); }
    TMatiere *FindById(int id) const;
    // `except` is required: only subjects of its primary-school flag compete.
    TMatiere *FindByLibelle(const QString &label, const TMatiere *except) const;
    TMatiere *Add(TMatiere *subject);
    TMatiere *Modify(TMatiere *subject) { return Add(subject); }
    // No test of its own: callers ask IsUtilisee first.
    void Delete(TMatiere *subject) { TDistributor::Delete(subject); }
    bool IsUtilisee(const TMatiere *subject);
    TMatiere *FindReligionParLien(const QString &code) const;
    TMatiere *FindLangueParLien(const QString &code) const;
    TMatiere *FindFillesGarconsParLien(const QString &code) const;
    int CountFondamental() const;

protected:
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Etablissement};
    }
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;

private:
    TMatiere *FindByCategoryAndLink(int category, const QString &code) const;
};
