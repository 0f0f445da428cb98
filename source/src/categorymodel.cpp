#include "categorymodel.h"

#include "tvmanager.h"

namespace Tarvune {

namespace {
constexpr unsigned kNoStore = 4294967295u;

// The generic category of an id; empty until the engine's generic categories are reachable
// through the public interface (they come with the landmark stores).
Category genericCategory(int)
{
    return Category();
}
} // namespace

CategoryModel::CategoryModel(QObject *parent) : CategoryModel(kNoStore, -1, parent) {}

CategoryModel::CategoryModel(unsigned storeId, int landmarkId, QObject *parent)
    : QAbstractListModel(parent), m_landmarkId(landmarkId)
{
    // The store of that id, through the engine's landmark store manager: none exists yet, so the
    // model stays unbound whatever the id.
    Q_UNUSED(storeId)
    update();
}

int CategoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_categories.size();
}

QVariant CategoryModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0
        || index.row() >= m_categories.size())
        return QVariant();
    return m_categories.at(index.row());
}

QHash<int, QByteArray> CategoryModel::roleNames() const
{
    return {{Qt::DisplayRole, QByteArrayLiteral("category")}};
}

void CategoryModel::setGenericCategories(const QJSValue &categories)
{
    m_bound = false;
    beginResetModel();
    m_categories.clear();
    const unsigned length = categories.property(QStringLiteral("length")).toUInt();
    for (unsigned i = 0; i < length; ++i) {
        const QJSValue element = categories.property(i);
        if (!element.isNumber())
            continue;
        m_categories.append(QVariant::fromValue(genericCategory(element.toInt())));
    }
    endResetModel();
    emit lengthChanged();
}

void CategoryModel::merge(CategoryModel *model, bool allowDuplicates)
{
    if (!model)
        return;
    // Judged against this model's rows before the merge: duplicates inside the other are kept.
    QVariantList taken;
    for (const QVariant &row : qAsConst(model->m_categories))
        if (allowDuplicates || indexOf(row.value<Category>()) < 0)
            taken.append(row);
    if (!taken.isEmpty()) {
        const int first = m_categories.size();
        beginInsertRows(QModelIndex(), first, first + taken.size() - 1);
        m_categories.append(taken);
        endInsertRows();
    }
    emit lengthChanged();
}

int CategoryModel::count() const
{
    return m_categories.size();
}

void CategoryModel::update()
{
    ManagerLock lock;
    beginResetModel();
    m_categories.clear();
    endResetModel();
    emit lengthChanged();
}

Category CategoryModel::categoryById(int) const
{
    // Unbound models do not search their rows.
    return Category();
}

Category CategoryModel::get(int index) const
{
    if (index < 0 || index >= m_categories.size())
        return Category();
    return m_categories.at(index).value<Category>();
}

bool CategoryModel::append(const Category &category)
{
    const int row = m_categories.size();
    beginInsertRows(QModelIndex(), row, row);
    m_categories.append(QVariant::fromValue(category));
    endInsertRows();
    emit lengthChanged();
    return true;
}

bool CategoryModel::remove(int index)
{
    return remove(get(index));
}

bool CategoryModel::remove(const Category &category)
{
    const int row = indexOf(category);
    if (row < 0)
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    m_categories.removeAt(row);
    endRemoveRows();
    emit lengthChanged();
    return true;
}

void CategoryModel::clear()
{
    ManagerLock lock;
    beginResetModel();
    m_categories.clear();
    m_bound = false;
    endResetModel();
    emit lengthChanged();
}

int CategoryModel::indexOf(const Category &category) const
{
    for (int i = 0; i < m_categories.size(); ++i)
        if (m_categories.at(i).value<Category>() == category)
            return i;
    return -1;
}

} // namespace Tarvune
