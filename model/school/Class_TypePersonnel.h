#pragma once

#include "core/TBaseClasse.h"
#include "model/school/Classe_MatieresClasse.h"

#include <QString>

// Raised when a kind of staff that a staff member still has is deleted.
class EPersonnelTypeUtiliser : public Exception
{
public:
    using Exception::Exception;
};

// A kind of staff (a row of PERSONNEL_TYPE), by which staff members are grouped.
class TPersonnelType : public TBaseObject
{
public:
    QString LIBELLE;
    bool FLG_EXTERNE = false; // outside staff
};

// The kinds of staff, by label.
class TPersonnelsTypes : public TDistributor
{
public:
    TPersonnelsTypes();

    TPersonnelType *GetItem(int index) const { return static_cast<TPersonnelType *>(Items[index]); }
    TPersonnelType *FindById(int id) const;
    // Trimmed, without regard to case; null when none.
    TPersonnelType *FindByLibelle(const QString &libelle) const;
    TPersonnelType *Add(TPersonnelType *type);
    // Whether a staff member has this kind; a kind never saved is not in use.
    bool IsUtilise(const TPersonnelType *type) const;
    // Raises EPersonnelTypeUtiliser, and deletes nothing, for a kind in use.
    // A kind never saved stays with the list until it is freed.
    void Delete(TPersonnelType *type);

protected:
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Personnel};
    }
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;

private:
    TItemsRetires m_retires;
};
