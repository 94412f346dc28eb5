/*
 * Builds, copies and combines matrices whose elements are reached through data, which points
 * either into the object itself or at an owned heap block. The constructors and heap copies obtain
 * their storage from Allocate, which hands out zeroed elements or leaves data null. Arithmetic
 * checks its operands, creates a zeroed result and writes straight into its buffer. A failure
 * yields a null matrix, which the next operation detects in turn, so a chain of operations ends in
 * a null result without touching a missing buffer.
 */
#include "math/CMatrix.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "diag/Logger.h"
#include "math/FloatToInt.h"

namespace ZQCF {

namespace {

const char* const kTag = "IMatrixLib";

bool ElementWiseOperands(const CMatrix& a, const CMatrix& b)
{
    return !a.null() && !b.null() && a.GetRow() == b.GetRow() && a.GetCol() == b.GetCol();
}

// Element-wise op(a, b), rows outer, columns inner; a and b of one shape.
template <typename Op>
CMatrix ElementWise(const CMatrix& a, const CMatrix& b, Op op)
{
    CMatrix result(a.GetRow(), a.GetCol(), 0.0f);
    if (result.null()) {
        return result;
    }
    // Fits an int, because a matrix that is not null holds at most kMaxElementCount (2^26)
    // elements.
    const int count = a.GetRow() * a.GetCol();
    for (int k = 0; k < count; ++k) {
        result.data[k] = op(a.data[k], b.data[k]);
    }
    return result;
}

}  // namespace

CMatrix::CMatrix() = default;

CMatrix::CMatrix(int rows, int cols, const std::string& mode)
{
    Allocate(rows, cols, 56);
    if (null()) {
        return;
    }
    if (mode == "identity") {
        // The shorter side limits the diagonal: a 2 x 3 matrix gets ones at indices 0 and 1 * 3 +
        // 1 = 4.
        const int n = rows < cols ? rows : cols;
        for (int k = 0; k < n; ++k) {
            data[k * col + k] = 1.0f;
        }
    } else if (mode == "rand") {
        for (int k = 0; k < Count(); ++k) {
            data[k] = static_cast<float>(std::rand()) / 100.0f;
        }
    }
}

CMatrix::CMatrix(int rows, int cols, float value)
{
    Allocate(rows, cols, 90);
    if (null()) {
        return;
    }
    for (int k = 0; k < Count(); ++k) {
        data[k] = value;
    }
}

CMatrix& CMatrix::operator=(const CMatrix& other)
{
    // Without this test Release would drop the elements that CopyFrom is about to read.
    if (this == &other) {
        return *this;
    }
    Release();
    CopyFrom(other);
    return *this;
}

CMatrix::~CMatrix()
{
    Release();
}

// Does not free an earlier buffer, so the object must own none on entry: it is called during
// construction or after Release. On failure row and col keep the requested values, so null() has
// to be asked, not the shape.
void CMatrix::Allocate(int rows, int cols, int failLine)
{
    row = rows;
    col = cols;
    data = nullptr;
    if (rows < 1 || cols < 1) {
        return;
    }
    // Widened before multiplying: 65536 x 65536 is 2^32, which an int cannot hold.
    const long long count = static_cast<long long>(rows) * cols;
    if (count <= kInlineCapacity) {
        // A copy of zeros rather than a fill, which may become a slow string
        // instruction.
        static const float kZeros[kInlineCapacity] = {};
        CopyInlineBlock(inlineData, kZeros, count);
        data = inlineData;
        return;
    }
    if (count <= kMaxElementCount) {
        // calloc's zero bytes read as 0.0f, which matches the zeroed inline case.
        heapData = static_cast<float*>(std::calloc(static_cast<std::size_t>(count), sizeof(float)));
        data = heapData;
    }
    if (data == nullptr) {
        const char* const kFunc = "CMatrix";
        VRL_LOGD("calloc fail", failLine);
    }
}

// The heap half of CopyFrom. If the allocation fails, the copy ends up null although the source is
// not, so a caller must test the copy itself.
void CMatrix::CopyHeapData(const CMatrix& other)
{
    Allocate(other.row, other.col, 119);
    if (data != nullptr) {
        std::memcpy(data, other.data, sizeof(float) * static_cast<std::size_t>(Count()));
    }
}

// An inline matrix has nothing to free and merely loses its data pointer. The shape is left
// standing, but null() is true from here on.
void CMatrix::Release()
{
    if (heapData != nullptr) {
        std::free(heapData);
        heapData = nullptr;
    }
    data = nullptr;
}

// To be used after a null() check: a failed allocation may leave a shape whose product overflows
// an int.
int CMatrix::Count() const
{
    return row * col;
}

float& CMatrix::at(int i, int j)
{
    const char* const kFunc = "at";
    if (i < 0 || j < 0 || null() || i >= row || j >= col) {
        VRL_LOGE("(i < 0) || (j < 0) || this->null()", 348);
        // Cleared on each bad access, so a value written through an earlier stray reference is not
        // read back by the next one.
        scratch = 0.0f;
        return scratch;
    }
    return data[i * col + j];
}

CMatrix CMatrix::operator+(const CMatrix& other) const
{
    const char* const kFunc = "operator+";
    if (!ElementWiseOperands(*this, other)) {
        VRL_LOGE(
            "failure 8403: sum needs two non-null matrices of one shape, got %d x %d and %d x %d",
            160, row, col, other.row, other.col);
        return CMatrix();
    }
    return ElementWise(*this, other, [](float a, float b) { return a + b; });
}

CMatrix CMatrix::operator-(const CMatrix& other) const
{
    const char* const kFunc = "operator-";
    if (!ElementWiseOperands(*this, other)) {
        VRL_LOGE(
            "failure 8404: difference needs two non-null matrices of one shape, got %d x %d and "
            "%d x %d",
            180, row, col, other.row, other.col);
        return CMatrix();
    }
    return ElementWise(*this, other, [](float a, float b) { return a - b; });
}

CMatrix CMatrix::operator*(const CMatrix& other) const
{
    const char* const kFunc = "operator*";
    if (null() || other.null() || col != other.row) {
        VRL_LOGE(
            "failure 8405: product needs non-null matrices with A.col == B.row, got %d x %d "
            "and %d x %d",
            200, row, col, other.row, other.col);
        return CMatrix();
    }
    // The zero fill is needed, since the loops below add into the result. An 8 x 8 matrix times an
    // 8 x 1 gives 8 x 1.
    CMatrix result(row, other.col, 0.0f);
    if (result.null()) {
        return result;
    }
    // k in the middle keeps every element's sum in ascending k, with each
    // product rounded before it is added.
    const int n = other.col;
    for (int i = 0; i < row; ++i) {
        float* out = result.data + i * n;
        for (int k = 0; k < col; ++k) {
            const float a = data[i * col + k];
            const float* b = other.data + k * n;
            for (int j = 0; j < n; ++j) {
                out[j] = out[j] + a * b[j];
            }
        }
    }
    return result;
}

CMatrix CMatrix::operator*(float scalar) const
{
    const char* const kFunc = "operator*";
    if (null()) {
        VRL_LOGE("failure 8406: scalar product of a null matrix", 220);
        return CMatrix();
    }
    // The matrix serves as both operands to reuse ElementWise; the second value is ignored.
    return ElementWise(*this, *this, [scalar](float a, float) { return a * scalar; });
}

CMatrix CMatrix::transpose() const
{
    const char* const kFunc = "transpose";
    if (null()) {
        VRL_LOGE("this->null()", 254);
        return CMatrix();
    }
    CMatrix result(col, row, 0.0f);
    if (result.null()) {
        return result;
    }
    for (int i = 0; i < row; ++i) {
        for (int j = 0; j < col; ++j) {
            // The result has row columns, hence the stride. In a 2 x 3 matrix, element (0, 2) at
            // index 2 moves to (2, 0) at index 2 * 2 + 0 = 4.
            result.data[j * row + i] = data[i * col + j];
        }
    }
    return result;
}

CMatrix CMatrix::identity() const
{
    const char* const kFunc = "identity";
    if (null()) {
        VRL_LOGE("this->null()", 269);
        return CMatrix();
    }
    return CMatrix(row, col, "identity");
}

CMatrix CMatrix::diagonal() const
{
    if (null()) {
        const char* const kFunc = "diagonal";
        VRL_LOGE("this->null()", 283);
        return CMatrix();
    }
    // The result has n * n elements, so the limit is reached quickly: n = 8192 gives exactly 2^26
    // and is the largest accepted. In long long the square cannot overflow, as n is itself at most
    // 2^26.
    const long long n = static_cast<long long>(row) * col;
    if (n * n > kMaxElementCount) {
        // Reported as the allocation of the result would be.
        const char* const kFunc = "CMatrix";
        VRL_LOGD("calloc fail", 90);
        return CMatrix();
    }
    const int size = static_cast<int>(n);
    CMatrix result(size, size, 0.0f);
    if (result.null()) {
        return result;
    }
    for (int k = 0; k < size; ++k) {
        result.data[k * size + k] = data[k];
    }
    return result;
}

// Squares each element separately; for the matrix product use operator*.
CMatrix CMatrix::square() const
{
    const char* const kFunc = "square";
    if (null()) {
        VRL_LOGE("this->null()", 297);
        return CMatrix();
    }
    return ElementWise(*this, *this, [](float a, float) { return a * a; });
}

// Needs no null check, because a row or col below 1 makes the constructor return a null matrix.
CMatrix CMatrix::zeros() const
{
    return CMatrix(row, col, 0.0f);
}

CMatrix CMatrix::ones() const
{
    return CMatrix(row, col, 1.0f);
}

void CMatrix::setBlock(int r0, int c0, const CMatrix& block)
{
    if (null() || block.null() || r0 < 0 || c0 < 0) {
        return;
    }
    // Added in long long so that a large offset cannot wrap around and appear to fit. A block that
    // does not fit is skipped whole, without a message.
    if (static_cast<long long>(r0) + block.row > row ||
        static_cast<long long>(c0) + block.col > col) {
        return;
    }
    for (int i = 0; i < block.row; ++i) {
        for (int j = 0; j < block.col; ++j) {
            // For a 2 x 2 block placed at (4, 4) in an 8 x 8 matrix, block element (1, 0) lands at
            // index 5 * 8 + 4 = 44.
            data[(r0 + i) * col + c0 + j] = block.data[i * block.col + j];
        }
    }
}

void CMatrix::resize(int i, int j)
{
    const char* const kFunc = "resize";
    const bool isNull = null();
    if (isNull || i < 1 || j < 1 ||
        static_cast<long long>(row) * col != static_cast<long long>(i) * j) {
        // The null flag is passed as a pointer value to suit %p, so it prints as address 0 or 1.
        VRL_LOGE("this->null() %p || this->GetCol() %d * this->GetRow()%d != i %d * j %d", 488,
                 reinterpret_cast<void*>(static_cast<std::uintptr_t>(isNull)), col, row, i, j);
        return;
    }
    // The buffer stays untouched, and the equal element count keeps its initialised part valid.
    // Going from 2 x 3 to 3 x 2, the element at index 2 changes from (0, 2) to (1, 0).
    row = i;
    col = j;
}

void CMatrix::display(const std::string& name) const
{
    const char* const kFunc = "display";
    // A null matrix still gets its name and shape logged below, which helps to identify it; the
    // element loop is then skipped.
    if (null()) {
        VRL_LOGE(" THIS IS AN EMPTY MATRIX !!! ", 381);
    }
    VRL_LOGD("Matrix = %s ", 383, name.c_str());
    VRL_LOGD("Shape : %d x = %d", 384, row, col);
    // Spares the conversion and a log call per element when debug logging is off.
    if (null() || !VRL::DebugLogOn()) {
        return;
    }
    for (int k = 0; k < Count(); ++k) {
        // Fractions are cut off, so 2.9 prints as 2 and -0.5 as 0.
        VRL_LOGD("this->get(i, j) = %d", 388, FloatToIntTowardZero(data[k]));
    }
}

}  // namespace ZQCF
